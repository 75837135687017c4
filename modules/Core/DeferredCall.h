#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace Tazu
{
/** Runs its callback once on the next message, however often it is triggered before then.
    Destroying it cancels a call still pending. Message thread only. */
class DeferredCall : private juce::AsyncUpdater
{
public:
    explicit DeferredCall (std::function<void()> callbackToRun) : callback (std::move (callbackToRun)) {}
    ~DeferredCall() override { cancelPendingUpdate(); }

    void trigger() { triggerAsyncUpdate(); }
    void cancel() { cancelPendingUpdate(); }

private:
    void handleAsyncUpdate() override { callback(); }

    std::function<void()> callback;

    JUCE_DECLARE_NON_COPYABLE (DeferredCall)
};
} // namespace Tazu
