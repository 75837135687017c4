/*
 * Checks the program path, starts the child through spawnProgram, waits for it and sorts its
 * status into an exit code or a signal.
 */
#include "ProcessRunner.h"
#include "Spawn.h"

#include <cerrno>
#include <cstring>
#include <sys/wait.h>

namespace Tazu
{
ProcessRunner::Outcome ProcessRunner::run (const juce::StringArray& arguments)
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
        // A negative pid carries the error number: -2 gives the text for ENOENT.
        outcome.error = std::strerror ((int) -pid);
        return outcome;
    }

    outcome.started = true;

    int status = 0;
    pid_t waited = 0;
    // A signal handled by this process can interrupt waitpid, so the wait is repeated until the
    // child has been reaped.
    do
        waited = ::waitpid (pid, &status, 0);
    while (waited < 0 && errno == EINTR);

    if (waited != pid)
    {
        outcome.error = std::strerror (errno);
        return outcome;
    }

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
