#include "Spawn.h"

#include "ChildProcesses.h"

#include <cerrno>

namespace Tazu
{

pid_t spawnProgram (const juce::StringArray& arguments, const SpawnOptions& options)
{
    if (arguments.isEmpty())
        return -EINVAL;

    PROCESS_INFORMATION started {};
    DWORD error = 0;
    if (! windows::startChild (arguments, options.searchPath, options.nullOutput, options.nullErrors, started, error))
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? -ENOENT : -EACCES;

    // Nothing to reap here: the system forgets the process once its handles are closed.
    CloseHandle (started.hThread);
    CloseHandle (started.hProcess);
    return (pid_t) started.dwProcessId;
}

} // namespace Tazu
