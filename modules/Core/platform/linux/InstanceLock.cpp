#include "InstanceLock.h"

#include "LockFiles.h"

#include <cerrno>
#include <sys/file.h>
#include <unistd.h>

namespace Tazu
{

InstanceLock::InstanceLock (const juce::String& name) : lockFile (lockFileFor (name))
{
}

InstanceLock::~InstanceLock()
{
    reentries = 1;
    exit();
}

bool InstanceLock::enter (int timeoutMs)
{
    if (fd >= 0)
    {
        ++reentries;
        return true;
    }

    const int candidate = openLockFile (lockFile);
    if (candidate < 0)
        return false;

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    for (;;)
    {
        if (::flock (candidate, LOCK_EX | LOCK_NB) == 0)
        {
            fd = candidate;
            reentries = 1;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (timeoutMs >= 0 && juce::Time::getMillisecondCounter() >= end)
            break;
        juce::Thread::sleep (10);
    }

    ::close (candidate);
    return false;
}

void InstanceLock::exit()
{
    if (fd < 0 || --reentries > 0)
        return;

    ::flock (fd, LOCK_UN);
    ::close (fd);
    fd = -1;
}

} // namespace Tazu
