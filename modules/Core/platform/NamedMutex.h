#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** A named marker that says "this program runs" to other processes (installers look for
    it), held from construction to destruction and never owned exclusively. It is a
    shared flock on a file in the runtime folder; the system drops it with the process.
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
    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE (NamedMutex)
};

} // namespace Tazu
