#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <thread>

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

    /** Sets up the HTTP library's process-wide state (curl, OpenSSL) on a thread of its
        own, so that it overlaps the first contact with the display; whoever takes a share
        of the library meanwhile waits for it to be ready. The set-up lasts while this object
        or any other share of the library lives; the destructor waits for the thread. */
    class HttpLibraryWarmUp
    {
    public:
        HttpLibraryWarmUp();
        ~HttpLibraryWarmUp();

        /** Waits for the set-up and returns the share it took (never null). */
        std::shared_ptr<void> wait();

    private:
        std::shared_ptr<void> share; // written by the thread, read after joining it
        std::thread thread;

        JUCE_DECLARE_NON_COPYABLE (HttpLibraryWarmUp)
    };
};
