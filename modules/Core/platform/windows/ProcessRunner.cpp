/*
 * Runs a program to its end, or until the caller loses interest, and records in the outcome how
 * far it got. "started" stays true when a later step fails, so exitCode means something only once
 * "exited" is set.
 */
#include "ProcessRunner.h"

#include "ChildProcesses.h"

namespace Tazu
{
ProcessRunner::Outcome ProcessRunner::run (const juce::StringArray& arguments, std::function<bool()> shouldStop)
{
    Outcome outcome;
    if (arguments.isEmpty() || ! juce::File::isAbsolutePath (arguments[0]))
    {
        outcome.error = "no program path";
        return outcome;
    }

    PROCESS_INFORMATION started {};
    DWORD error = 0;
    if (! windows::startChild (arguments, false, true, true, started, error))
    {
        outcome.error = windows::describeError (error);
        return outcome;
    }
    CloseHandle (started.hThread);
    windows::OwnedHandle process (started.hProcess);
    outcome.started = true;

    for (;;)
    {
        // Without shouldStop the wait has no limit and cannot time out, so the empty function is
        // not called below; with it, the caller is asked about every 20 ms.
        const auto waited = WaitForSingleObject (process.handle, shouldStop ? 20 : INFINITE);
        if (waited == WAIT_OBJECT_0)
            break;
        if (waited != WAIT_TIMEOUT)
        {
            outcome.error = windows::describeError (GetLastError());
            return outcome;
        }
        if (shouldStop())
        {
            outcome.abandoned = true; // runs on by itself; closing our handle lets the system forget it
            return outcome;
        }
    }

    DWORD code = 0;
    if (! GetExitCodeProcess (process.handle, &code))
    {
        outcome.error = windows::describeError (GetLastError());
        return outcome;
    }
    outcome.exited = true;
    // Codes above 0x7fffffff turn negative, such as 0xC0000005 after an access violation.
    outcome.exitCode = (int) code;
    return outcome;
}
} // namespace Tazu
