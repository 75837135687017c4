/*
 * Starts a program and returns without waiting for it. The first argument must be the program's
 * absolute path; a refusal or a failed start returns false with the reason in error.
 */
#include "DetachedStart.h"

#include "ChildProcesses.h"

namespace Tazu
{
bool startDetached (const juce::StringArray& arguments, juce::String& error)
{
    if (arguments.isEmpty() || ! juce::File::isAbsolutePath (arguments[0]))
    {
        error = "no program path";
        return false;
    }
    PROCESS_INFORMATION started {};
    DWORD code = 0;
    if (! windows::startChild (arguments, false, true, true, started, code))
    {
        error = "CreateProcess: " + windows::describeError (code);
        return false;
    }
    // Not waited for: the handles go, the program runs on.
    CloseHandle (started.hThread);
    CloseHandle (started.hProcess);
    return true;
}
} // namespace Tazu
