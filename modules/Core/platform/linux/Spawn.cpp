/*
 * Starts a program with posix_spawn, without a shell, and returns its process id or a negated
 * errno value. The child gets a clean signal state and no descriptors beyond the three standard
 * ones. The caller has to wait for the child.
 */
#include "Spawn.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <vector>

extern char** environ;

namespace Tazu
{

pid_t spawnProgram (const juce::StringArray& arguments, const SpawnOptions& options)
{
    if (arguments.isEmpty())
        return -EINVAL;

    std::vector<std::string> storage;
    storage.reserve ((size_t) arguments.size());
    for (const auto& a : arguments)
        storage.push_back (a.toStdString());
    std::vector<char*> argv;
    // The pointers lead into the strings in storage, so they are taken only after it is filled and
    // it must live until the spawn.
    for (auto& s : storage)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    if (options.nullOutput)
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    if (options.nullErrors)
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    // Closes everything from 3 up in the child, so that files and sockets of this process do not
    // stay open there.
    posix_spawn_file_actions_addclosefrom_np (&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t none, all;
    sigemptyset (&none);
    sigfillset (&all);
    // Blocked and ignored signals would otherwise pass through exec to the new program.
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setsigdefault (&attributes, &all);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const auto error = options.searchPath
                           ? posix_spawnp (&pid, storage[0].c_str(), &actions, &attributes, argv.data(), environ)
                           : posix_spawn (&pid, storage[0].c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    // posix_spawn returns its error instead of setting errno; a missing program gives -2 (ENOENT).
    return error == 0 ? pid : -error;
}

} // namespace Tazu
