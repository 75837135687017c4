/*
 * Starts programs as child processes, follows them with non-blocking waitpid calls, and gets a
 * program run as root by handing it to pkexec. The elevated start goes through spawnProcess too,
 * so the caller watches pkexec, and later the program that replaces it, through one SpawnedProcess
 * handle. A handle dropped while its child still runs passes the pid to a shared list behind
 * orphanLock, which later spawns and handle destructions sweep.
 */
#include "ElevationLauncher.h"
#include "../Utf8Text.h"
#include "Spawn.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Tazu
{
namespace
{
    // Children whose handle went before they ended are reaped later, so none stays a zombie.
    std::mutex orphanLock;
    std::vector<pid_t> orphans;

    void reapOrphans()
    {
        // waitpid gives 0 only while the child still runs, so a pid leaves the list once it is
        // reaped or once there is nothing left to wait for.
        std::lock_guard<std::mutex> guard (orphanLock);
        orphans.erase (std::remove_if (orphans.begin(), orphans.end(), [] (pid_t pid)
                                       { return waitpid (pid, nullptr, WNOHANG) != 0; }),
                       orphans.end());
    }

    class SpawnedProcess : public LaunchedProcess
    {
    public:
        explicit SpawnedProcess (pid_t p) : pid (p) {}

        ~SpawnedProcess() override
        {
            if (! ended && ! poll())
            {
                // This guard must end before reapOrphans takes the same non-recursive mutex, or
                // the destructor would deadlock.
                std::lock_guard<std::mutex> guard (orphanLock);
                orphans.push_back (pid);
            }
            reapOrphans();
        }

        bool isRunning() override { return ! poll(); }

        // Polls every 5 ms instead of blocking in waitpid, so that the timeout can be kept. A
        // negative timeout waits without limit, and 0 looks once.
        bool waitForExit (int timeoutMs) override
        {
            const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
            while (! poll())
            {
                if (timeoutMs >= 0 && juce::Time::getMillisecondCounterHiRes() >= end)
                    return false;
                juce::Thread::sleep (5);
            }
            return true;
        }

        // The code is -1 while the child runs, after death by a signal, and when the status could
        // not be collected.
        int getExitCode() override
        {
            poll();
            return exitCode;
        }

        int getProcessId() override { return (int) pid; }

    private:
        // A child's status can be collected only once, so ended latches and no waitpid follows it:
        // the pid may belong to another process by then.
        bool poll()
        {
            if (ended)
                return true;
            int status = 0;
            const auto result = waitpid (pid, &status, WNOHANG);
            if (result == pid)
            {
                ended = true;
                exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            }
            else if (result < 0 && errno == ECHILD)
            {
                // Nothing is left to collect, so the process counts as ended and exitCode stays
                // -1.
                ended = true;
            }
            return ended;
        }

        pid_t pid;
        bool ended = false;
        int exitCode = -1;
    };

    class PkexecLauncher : public ElevationLauncher
    {
    public:
        Launch launch (const juce::File& executable, const juce::StringArray& arguments) override
        {
            Launch result;
            const auto pkexec = findOnPath ("pkexec");
            if (pkexec == juce::File())
                return result;
            juce::StringArray all;
            all.add (executable.getFullPathName());
            all.addArray (arguments);
            result.process = spawnProcess (pkexec, all, true);
            result.outcome = result.process != nullptr ? Outcome::started : Outcome::failed;
            return result;
        }

        // pkexec: 126 the authentication was dismissed, 127 not authorised or failed.
        Outcome interpretEarlyExit (int exitCode) override
        {
            if (exitCode == 126)
                return Outcome::declined;
            if (exitCode == 127)
                return Outcome::failed;
            return Outcome::started;
        }

        // pkexec replaces itself with the program once the user has agreed, so until then
        // the process still goes by its name.
        bool isAwaitingConsent (LaunchedProcess& process) override
        {
            const auto pid = process.getProcessId();
            // A child found running has not been reaped, so its pid cannot pass to another process
            // before /proc is read.
            if (pid <= 0 || ! process.isRunning())
                return false;
            const juce::File comm ("/proc/" + juce::String (pid) + "/comm");
            return Utf8Text::loadFile (comm).trim() == "pkexec";
        }

    private:
        static juce::File findOnPath (const juce::String& name)
        {
            juce::StringArray folders;
            folders.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"), ":", {});
            for (const auto& folder : folders)
            {
                // Relative and empty entries are skipped, so a match never depends on the current
                // folder.
                if (! folder.startsWithChar ('/'))
                    continue;
                const auto candidate = juce::File (folder).getChildFile (name);
                if (candidate.existsAsFile() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
                    return candidate;
            }
            return {};
        }
    };
} // namespace

std::unique_ptr<LaunchedProcess> spawnProcess (const juce::File& executable, const juce::StringArray& arguments, bool keepErrors)
{
    reapOrphans();

    juce::StringArray argv (executable.getFullPathName());
    argv.addArray (arguments);
    SpawnOptions options;
    options.nullErrors = ! keepErrors;
    const auto pid = spawnProgram (argv, options);
    if (pid < 0)
        return nullptr;
    return std::make_unique<SpawnedProcess> (pid);
}

std::unique_ptr<ElevationLauncher> ElevationLauncher::createDefault()
{
    // The effective uid decides, as a process that already acts as root needs no pkexec.
    if (geteuid() == 0)
        return createDirect();
    return createPkexec();
}

std::unique_ptr<ElevationLauncher> ElevationLauncher::createPkexec()
{
    return std::make_unique<PkexecLauncher>();
}

// pkexec sets PKEXEC_UID to the uid of its caller, whereas getuid would give 0 under it. A value
// of 1000 gives 1000; an unset one, or one with a non-digit, falls back to getuid.
juce::uint32 invokingUserId()
{
    const auto fromPkexec = juce::SystemStats::getEnvironmentVariable ("PKEXEC_UID", {});
    if (fromPkexec.isNotEmpty() && fromPkexec.containsOnly ("0123456789"))
        return (juce::uint32) fromPkexec.getLargeIntValue();
    return (juce::uint32) getuid();
}
} // namespace Tazu
