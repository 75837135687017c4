/*
 * Counts nested enter calls over a single platform lock: the first one acquires it, and the exit
 * that brings the count to zero releases it.
 */
#include "InstanceLock.h"

#include "LockFiles.h"

namespace Tazu
{
InstanceLock::InstanceLock (const juce::String& name) : lockFile (lockFileFor (name)), mutexName (name)
{
}

InstanceLock::~InstanceLock()
{
    // Drops nested holds at once: with three open, the count becomes 1 and exit() releases.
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

    fd = acquire (timeoutMs);
    if (fd < 0)
        return false;
    reentries = 1;
    return true;
}

void InstanceLock::exit()
{
    if (fd < 0 || --reentries > 0)
        return;

    release();
    fd = -1;
}
} // namespace Tazu
