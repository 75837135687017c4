#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** A named marker that says "this program runs" to other processes (installers look for
    it), held from construction to destruction and never owned exclusively; the system
    drops it with the process. On Linux a shared flock on a file in the runtime folder, on
    Windows the kernel mutex of the name (no security attributes, not owned).
    Threads: any. */
class NamedMutex
{
public:
    explicit NamedMutex (const juce::String& name);
    ~NamedMutex();

    bool isValid() const noexcept { return fd >= 0; }

    /** True while any process holds a NamedMutex of this name. */
    static bool exists (const juce::String& name);

private:
    int fd = -1; // the lock file, or the mutex's handle (Windows)

    JUCE_DECLARE_NON_COPYABLE (NamedMutex)
};

} // namespace Tazu
