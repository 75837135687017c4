/*
 * Holds a lock file under an exclusive flock, retried every 10 ms until a deadline.
 */
#include "InstanceLock.h"

#include "LockFiles.h"

#include <cerrno>
#include <sys/file.h>
#include <unistd.h>

namespace Tazu
{

int InstanceLock::acquire (int timeoutMs)
{
    const int candidate = openLockFile (lockFile);
    if (candidate < 0)
        return -1;

    // A timeout of 0 tries once; a negative one never reaches the deadline check.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    for (;;)
    {
        if (::flock (candidate, LOCK_EX | LOCK_NB) == 0)
            return candidate;
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (timeoutMs >= 0 && juce::Time::getMillisecondCounter() >= end)
            break;
        juce::Thread::sleep (10);
    }

    ::close (candidate);
    return -1;
}

// LOCK_UN frees the lock even if a forked process still has a copy of the descriptor.
void InstanceLock::release()
{
    ::flock (fd, LOCK_UN);
    ::close (fd);
}

} // namespace Tazu
