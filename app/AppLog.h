#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tazu
{
class LoggingWindow;
}

/** What the main content does with the log at its start and end. Message thread. */
struct AppLog
{
    /** The name of the log window; its support file is named after it. */
    static constexpr const char* windowName = "Tazu Dorvo logging window";

    /** Sets the log's creator to "Tazu Dorvo 3.1.8", names the log window (made on first
        use, see logWindow) and points the log at the "log" folder of the application data
        folder. */
    static void start();

    /** The log window, made hidden on the first call with owner's scale and font; it
        lists every line of the run, those logged before it was made too. */
    static Tazu::LoggingWindow& logWindow (juce::Component& owner);

    /** Deletes the log, which deletes its window and closes the file. */
    static void stop();

    /** Lets the log's support information describe the displays. */
    static void installDisplayDescriber();
};
