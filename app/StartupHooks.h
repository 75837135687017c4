#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The points where start-up reaches parts of the program that other layers provide.
    Each is one call here so that the application object stays the same when they arrive.
    Message thread. */
struct StartupHooks
{
    /** The one-shot elevated batch ("--elevatedfilecopy"): true when the command line
        asked for it and it has run. */
    static bool runElevatedFileCopy (const juce::String& commandLine);

    /** The elevated side of the elevated session ("--elevatedsession"): true when the
        command line asked for it and it has run to its end. */
    static bool runElevatedSessionServer (const juce::String& commandLine);

    /** The image formats beyond the framework's: WebP is read by Tazu::loadImage. */
    static void registerImageFormats();

    /** "curl " + the HTTP library's version. */
    static juce::String httpLibraryVersion();
};
