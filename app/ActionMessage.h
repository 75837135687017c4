#pragma once

#include <juce_core/juce_core.h>

/** One of the program's action messages, taken apart. Pure, any thread. */
struct ActionMessage
{
    enum class Kind
    {
        unknown,
        showLogin,
        hideLogin,
        logout,
        loadData,
        verifyContent,
        permissionError,
        installStart,
        installFinished,
        firstRunStart,
        firstRunEnd,
        firstRunStatus
    };

    Kind kind = Kind::unknown;
    bool failed = false; // verifyContent: the message holds "fail:"
    juce::String folder; // permissionError
    juce::String text; // permissionError: what the dialog shows
    juce::String label; // installStart
    double value = 0.0; // firstRunStatus

    /** Tests the message in the dispatch order (case-sensitive; the first test that holds
        wins). A "permission_error:" folder is the longest of knownFolders that the
        field starts with, followed by ":"; for other folders a drive colon in the field's
        second place belongs to the folder and the next ":" ends it. */
    static ActionMessage parse (const juce::String& message, const juce::StringArray& knownFolders = {});

    /** The decimal number of a whole text; 0 for text that is no finite number. */
    static double parseFraction (const juce::String& text);
};
