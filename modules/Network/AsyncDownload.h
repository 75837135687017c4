#pragma once

#include "ReplyLimits.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace Tazu
{

class CurlInputStream;

/** Reads one URL completely on its own thread and hands the bytes to a callback on the
    message thread. Created and deleted on the message thread (also from its callback);
    deleting it while it runs cancels the transfer and calls nothing back. */
class AsyncDownload : private juce::Thread, private juce::AsyncUpdater
{
public:
    using Callback = std::function<void (AsyncDownload*, juce::MemoryBlock, bool ok)>;

    /** ok is false when nothing could be read, the reply had an HTTP status of 400 or more,
        or it was longer than maxBytes. */
    AsyncDownload (const juce::URL& url, Callback callback, int timeoutMs, juce::int64 maxBytes = ReplyLimits::standard);
    ~AsyncDownload() override;

private:
    void run() override;
    void handleAsyncUpdate() override;

    juce::URL url;
    Callback callback;
    int timeoutMs;
    juce::int64 maxBytes;
    bool ok = false;
    juce::MemoryBlock data;

    juce::CriticalSection streamLock;
    CurlInputStream* runningStream = nullptr;

    JUCE_DECLARE_NON_COPYABLE (AsyncDownload)
};

} // namespace Tazu
