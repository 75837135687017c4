/*
 * Starts a program by its absolute path and waits for it to end, or gives up waiting when the
 * caller asks. The Outcome tells a failed start, a normal exit, a death by signal and an abandoned
 * child apart.
 */
#include "ProcessRunner.h"
#include "Spawn.h"

#include <cerrno>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Tazu
{
namespace
{
    /** Waits for an abandoned child on a thread of its own, so that it leaves no zombie. */
    void reapLater (pid_t pid)
    {
        std::thread ([pid]
                     {
                         int status = 0;
                         while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
                         {
                         } })
            .detach();
    }
} // namespace

ProcessRunner::Outcome ProcessRunner::run (const juce::StringArray& arguments, std::function<bool()> shouldStop)
{
    Outcome outcome;
    if (arguments.isEmpty() || ! juce::File::isAbsolutePath (arguments[0]))
    {
        outcome.error = "no program path";
        return outcome;
    }

    const auto pid = spawnProgram (arguments);
    if (pid < 0)
    {
        outcome.error = std::strerror ((int) -pid);
        return outcome;
    }

    outcome.started = true;

    int status = 0;
    pid_t waited = 0;
    for (;;)
    {
        // Without shouldStop the wait blocks and never yields 0, so the empty function is not
        // called below. With it, WNOHANG returns 0 while the child still runs.
        waited = ::waitpid (pid, &status, shouldStop ? WNOHANG : 0);
        if (waited < 0 && errno == EINTR)
            continue;
        if (waited != 0)
            break;
        if (shouldStop())
        {
            // The child is not killed here: it goes on running, and only the wait moves to another
            // thread.
            outcome.abandoned = true;
            reapLater (pid);
            return outcome;
        }
        ::usleep (20000);
    }

    if (waited != pid)
    {
        outcome.error = std::strerror (errno);
        return outcome;
    }

    // A program that ends with 3 gives exited and exitCode 3; one killed by SIGKILL gives signal 9
    // and leaves exited unset.
    if (WIFEXITED (status))
    {
        outcome.exited = true;
        outcome.exitCode = WEXITSTATUS (status);
    }
    else if (WIFSIGNALED (status))
    {
        outcome.signal = WTERMSIG (status);
    }
    return outcome;
}
} // namespace Tazu
