#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** A named lock held by at most one process at a time (the single-instance lock),
    released by the system when the holder dies. On Linux it is an flock on a file in the
    runtime folder, so it follows the HOME/XDG sandbox (one per user); on Windows the
    kernel mutex "Global\" + name, as the system's inter-process lock makes it.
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
    // The platform's halves (linux/, windows/): acquire returns the held lock's slot (-1:
    // not taken), release frees the one in fd.
    int acquire (int timeoutMs);
    void release();

    juce::File lockFile;
    juce::String mutexName; // Windows
    int fd = -1; // the lock file, or the mutex's handle (Windows)
    int reentries = 0;

    JUCE_DECLARE_NON_COPYABLE (InstanceLock)
};

} // namespace Tazu
