#pragma once

#include <juce_core/juce_core.h>

namespace TazuTest
{

/** The private home of this test process: HOME and the XDG folders point below it,
    so no test reads or writes the real user's files. */
juce::File sandboxHome();

/** A fresh, empty folder below the sandbox, deleted when the object goes. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();

    const juce::File& get() const { return folder; }
    juce::File operator/ (const juce::String& relative) const { return folder.getChildFile (relative); }

private:
    juce::File folder;
    JUCE_DECLARE_NON_COPYABLE (TempFolder)
};

/** Runs the message loop until the predicate holds or the time-out passes. */
bool pumpUntil (std::function<bool()> predicate, int timeoutMs = 10000);

/** Runs the message loop until a message posted now has arrived, so every call posted
    before it has run; false after the time-out. */
bool pumpPosted (int timeoutMs = 10000);

/** Runs the message loop for a while, so that calls posted until now arrive. */
void pump (int milliseconds = 50);

} // namespace TazuTest
