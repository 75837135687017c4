/*
 * Marks a name as in use by a shared flock on its lock file, which many holders can have at once;
 * exists detects them by trying for an exclusive lock.
 */
#include "NamedMutex.h"

#include "LockFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Tazu
{

NamedMutex::NamedMutex (const juce::String& name)
{
    fd = openLockFile (lockFileFor (name));
    // A probe in exists may briefly hold the exclusive lock, so the second call waits it out.
    if (fd >= 0 && ::flock (fd, LOCK_SH | LOCK_NB) != 0 && ::flock (fd, LOCK_SH) != 0)
    {
        ::close (fd);
        fd = -1;
    }
}

NamedMutex::~NamedMutex()
{
    if (fd >= 0)
        ::close (fd);
}

bool NamedMutex::exists (const juce::String& name)
{
    const auto file = lockFileFor (name);
    const int probe = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (probe < 0)
        return false;

    const bool held = ::flock (probe, LOCK_EX | LOCK_NB) != 0;
    ::close (probe);
    return held;
}

} // namespace Tazu
