#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Tazu
{

/** Owns libcurl's process-wide state while any share of it is held.
    Any thread: getInstance() is guarded by a spin lock; getLock() serialises the
    global initialisation and the creation of transfer handles. */
class CurlManager
{
public:
    CurlManager();
    ~CurlManager();

    /** The living instance, or a new one when every share was released. */
    static std::shared_ptr<CurlManager> getInstance();

    juce::CriticalSection& getLock() noexcept { return lock; }

private:
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (CurlManager)
};

} // namespace Tazu
