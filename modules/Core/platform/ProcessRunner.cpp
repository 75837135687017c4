#include "ProcessRunner.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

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

    std::vector<std::string> storage;
    storage.reserve ((size_t) arguments.size());
    for (const auto& a : arguments)
        storage.push_back (a.toStdString());

    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np (&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaults;
    sigemptyset (&defaults);
    sigaddset (&defaults, SIGPIPE);
    sigaddset (&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault (&attributes, &defaults);
    sigset_t none;
    sigemptyset (&none);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    const auto failed = posix_spawn (&pid, storage[0].c_str(), &actions, &attributes, argv.data(), environ);

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);

    if (failed != 0)
    {
        outcome.error = std::strerror (failed);
        return outcome;
    }

    outcome.started = true;

    int status = 0;
    pid_t waited = 0;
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
