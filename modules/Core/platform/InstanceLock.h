#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** A named lock held by at most one process of this user at a time (the single-instance
    lock). It is an flock on a file in the runtime folder, so it follows the HOME/XDG
    sandbox and is released by the system when the holder dies.
    Threads: one owner thread; enter and exit nest like juce::InterProcessLock. */
class InstanceLock
{
public:
    explicit InstanceLock (const juce::String& name);
    ~InstanceLock();

    /** Takes the lock; waits up to timeoutMs (0: not at all, -1: for ever). */
    bool enter (int timeoutMs = -1);
    void exit();
    bool isHeld() const noexcept { return fd >= 0; }

    juce::File getLockFile() const { return lockFile; }

private:
    juce::File lockFile;
    int fd = -1;
    int reentries = 0;

    JUCE_DECLARE_NON_COPYABLE (InstanceLock)
};

} // namespace Tazu
