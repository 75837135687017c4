#include "StartupHooks.h"

#include <ElevatedFileOperations.h>
#include <ElevatedSession.h>

#include <CurlSetup.h>

bool StartupHooks::runElevatedFileCopy (const juce::String& commandLine)
{
    return ::runElevatedFileCopy (commandLine);
}

bool StartupHooks::runElevatedSessionServer (const juce::String& commandLine)
{
    return ::runElevatedSessionServer (commandLine);
}

void StartupHooks::registerImageFormats()
{
    // Open: the WebP image format comes with the UI toolkit's resources.
}

juce::String StartupHooks::httpLibraryVersion()
{
    return Tazu::getCurlVersion();
}
