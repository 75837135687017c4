#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the main content does with the log at its start and end. Message thread. */
struct AppLog
{
    /** Sets the log's creator to "Tazu Dorvo 3.1.8", makes the log window (named
        "Tazu Dorvo logging window") and points the log at the "log" folder of the
        application data folder. */
    static void start (juce::Component& owner);

    /** Deletes the log, which deletes its window and closes the file. */
    static void stop();

    /** Lets the log's support information describe the displays. */
    static void installDisplayDescriber();
};
