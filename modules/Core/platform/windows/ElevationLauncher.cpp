/*
 * Starts programs, either directly or through the elevation prompt, and hands both kinds back as
 * the same process object. That object keeps the process handle, through which running state,
 * waiting and exit code are read. A start without elevation reports failure as a null pointer,
 * while the launcher returns an outcome that tells a declined prompt from other failures.
 */
#include "ElevationLauncher.h"

#include "ChildProcesses.h"

#include <shellapi.h>

namespace Tazu
{
namespace
{
    class HandleProcess : public LaunchedProcess
    {
    public:
        // Takes over the handle, so the caller must not close it afterwards.
        HandleProcess (HANDLE h, DWORD id) : process (h), processId (id) {}

        // A zero timeout makes this a poll: it returns immediately, and a timeout means the
        // process has not ended.
        bool isRunning() override { return WaitForSingleObject (process.handle, 0) == WAIT_TIMEOUT; }

        bool waitForExit (int timeoutMs) override
        {
            return WaitForSingleObject (process.handle, timeoutMs < 0 ? INFINITE : (DWORD) timeoutMs) == WAIT_OBJECT_0;
        }

        // Gives -1 while the process runs, because the system would otherwise report its "still
        // active" value as if it were an exit code. A program that itself exits with -1 looks the
        // same, so check isRunning first.
        int getExitCode() override
        {
            DWORD code = 0;
            if (isRunning() || ! GetExitCodeProcess (process.handle, &code))
                return -1;
            return (int) code;
        }

        // GetProcessId gives 0 when it fails; callers see that as -1.
        int getProcessId() override { return processId != 0 ? (int) processId : -1; }

    private:
        windows::OwnedHandle process;
        DWORD processId;
    };

    /** ShellExecuteExW with the verb "runas": the system's elevation prompt, which blocks
        the call until the user has answered. */
    class RunAsLauncher : public ElevationLauncher
    {
    public:
        Launch launch (const juce::File& executable, const juce::StringArray& arguments) override
        {
            Launch result;
            const auto file = windows::wide (executable.getFullPathName());
            const auto parameters = windows::wide (windows::commandLineOf (arguments));

            SHELLEXECUTEINFOW info {};
            info.cbSize = sizeof (info);
            // Without SEE_MASK_NOCLOSEPROCESS, hProcess would stay empty and there would be
            // nothing to wait on. The info structure only points into file and parameters, so both
            // must outlive the call.
            info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
            info.lpVerb = L"runas";
            info.lpFile = file.c_str();
            info.lpParameters = parameters.c_str();
            info.nShow = SW_HIDE;

            if (! ShellExecuteExW (&info) || info.hProcess == nullptr)
            {
                result.outcome = GetLastError() == ERROR_CANCELLED ? Outcome::declined : Outcome::failed;
                return result;
            }
            result.process = std::make_unique<HandleProcess> (info.hProcess, GetProcessId (info.hProcess));
            result.outcome = Outcome::started;
            return result;
        }

        // A declined prompt fails the launch itself; an early exit is the program's own.
        Outcome interpretEarlyExit (int exitCode) override
        {
            return exitCode == (int) ERROR_CANCELLED ? Outcome::declined : Outcome::started;
        }
    };
} // namespace

std::unique_ptr<LaunchedProcess> spawnProcess (const juce::File& executable, const juce::StringArray& arguments, bool keepErrors)
{
    // The program path goes in front as the first argument here, whereas the elevated launch
    // passes it separately in lpFile.
    juce::StringArray argv (executable.getFullPathName());
    argv.addArray (arguments);

    PROCESS_INFORMATION started {};
    DWORD error = 0;
    if (! windows::startChild (argv, false, true, ! keepErrors, started, error))
        return nullptr;
    // Only the thread handle is closed; the process handle moves into the returned object.
    CloseHandle (started.hThread);
    return std::make_unique<HandleProcess> (started.hProcess, started.dwProcessId);
}

std::unique_ptr<ElevationLauncher> ElevationLauncher::createDefault()
{
    return createPkexec();
}

std::unique_ptr<ElevationLauncher> ElevationLauncher::createPkexec()
{
    return std::make_unique<RunAsLauncher>();
}

juce::uint32 invokingUserId()
{
    return 0; // the pipe's access list names the user; there is no numeric id to hand over
}
} // namespace Tazu
