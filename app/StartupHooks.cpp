#include "StartupHooks.h"

#include <ElevatedFileOperations.h>
#include <ElevatedSession.h>

#include <CurlManager.h>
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
    // Nothing to register: every picture from outside is decoded through Tazu::loadImage,
    // which reads WebP itself (JUCE 7 keeps a fixed list of formats).
}

juce::String StartupHooks::httpLibraryVersion()
{
    return Tazu::getCurlVersion();
}

StartupHooks::HttpLibraryWarmUp::HttpLibraryWarmUp()
    : thread ([this]
              { share = Tazu::CurlManager::getInstance(); })
{
}

StartupHooks::HttpLibraryWarmUp::~HttpLibraryWarmUp()
{
    if (thread.joinable())
        thread.join();
}

std::shared_ptr<void> StartupHooks::HttpLibraryWarmUp::wait()
{
    if (thread.joinable())
        thread.join();
    return share;
}
