#include "UrlOpener.h"

#include "Spawn.h"

#include <cerrno>
#include <sys/wait.h>

namespace Tazu::UrlOpener
{
juce::StringArray commandFor (const juce::String& url)
{
    return { "xdg-open", url };
}

bool run (const juce::StringArray& command)
{
    if (command.isEmpty())
        return false;

    // The browser that xdg-open starts may outlive us: it must not inherit our
    // files and sockets (the single-instance lock among them).
    SpawnOptions options;
    options.searchPath = true;
    options.nullOutput = false;
    options.nullErrors = false;
    const auto pid = spawnProgram (command, options);
    if (pid < 0)
        return false;

    // Reap the child without blocking the caller.
    juce::Thread::launch ([pid]
                          {
                              int status = 0;
                              while (waitpid (pid, &status, 0) < 0 && errno == EINTR)
                              {
                              } });
    return true;
}
} // namespace Tazu::UrlOpener
