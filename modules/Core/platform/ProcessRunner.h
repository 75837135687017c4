#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{
/** Starts a program with an argument vector (never through a shell) and waits for it to
    end (on Windows CreateProcessW, WaitForSingleObject and GetExitCodeProcess). The child
    gets the null device as its standard streams and none of this process's other open
    files or handles.
    Blocks the calling thread; any thread. */
struct ProcessRunner
{
    struct Outcome
    {
        bool started = false;
        int exitCode = -1; // valid when exited
        bool exited = false; // ended normally (not by a signal)
        int signal = 0; // the signal that ended it
        juce::String error; // why it could not start
        bool abandoned = false; // still running when shouldStop gave true
    };

    /** arguments[0] is the program's full path (no search along PATH). Waits until the
        program ends or, when given, shouldStop (asked every 20 ms) gives true: the program
        then runs on by itself, unwaited (it is reaped when it ends). */
    static Outcome run (const juce::StringArray& arguments, std::function<bool()> shouldStop = {});
};
} // namespace Tazu
