/*
 * Loads a local file or a URL on a thread of its own, then hands the result to the message thread
 * through an async update. The stream lives on the thread's stack; the lock guards the pointer
 * through which the destructor cancels it.
 */
#include "AsyncDownload.h"

#include "CurlInputStream.h"
#include "CurlSetup.h"

namespace Tazu
{

AsyncDownload::AsyncDownload (const juce::URL& u, Callback c, int timeout, juce::int64 maxBytesIn)
    : juce::Thread ("AsyncDownload"), url (u), callback (std::move (c)), timeoutMs (timeout), maxBytes (maxBytesIn)
{
    startThread (juce::Thread::Priority::low);
}

AsyncDownload::~AsyncDownload()
{
    // Cancel the transfer and wait: a thread inside libcurl is never killed.
    signalThreadShouldExit();
    {
        const juce::ScopedLock sl (streamLock);
        if (runningStream != nullptr)
            runningStream->cancel();
    }
    waitForThreadToExit (-1);
    cancelPendingUpdate();
}

void AsyncDownload::run()
{
    if (url.isLocalFile())
    {
        ok = url.getLocalFile().existsAsFile() && url.getLocalFile().getSize() <= maxBytes
             && url.getLocalFile().loadFileAsData (data);
    }
    else
    {
        CurlInputStream stream (url, false);
        stream.withConnectionTimeout (timeoutMs).withNumRedirectsToFollow (5);
        {
            const juce::ScopedLock sl (streamLock);
            // The destructor signals before it takes this lock, so either the signal is seen here
            // or the destructor finds the stream and cancels it.
            if (threadShouldExit())
                return;
            runningStream = &stream;
        }

        if (stream.connect (nullptr) && ! stream.isError())
        {
            ok = ReplyLimits::readWhole (stream, data, maxBytes, CurlSetup::urlForLog (url))
                 && ! stream.isError() && stream.getStatusCode() < 400 && ! threadShouldExit();
        }

        // Cleared before the stream is destroyed at the end of this block, so the destructor never
        // cancels a dead one.
        const juce::ScopedLock sl (streamLock);
        runningStream = nullptr;
    }

    if (! ok)
        data.reset();

    if (! threadShouldExit())
        triggerAsyncUpdate();
}

void AsyncDownload::handleAsyncUpdate()
{
    if (callback)
    {
        auto cb = callback; // the callback may delete this object
        cb (this, data, ok);
    }
}

} // namespace Tazu
