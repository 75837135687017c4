/*
 * Queues requests and runs each on its own thread, from the call that adds it to the callback that
 * reports it. startWaitingDownloads starts threads up to the limit; a thread loops over attempts
 * in run, collects the reply in its own result, then posts complete to the message thread. That
 * calls the completion callback and hands the request to downloadFinished, which deletes it and
 * starts waiting ones. Callbacks may cancel requests, so posted work holds weak references and
 * checks them again after calling out. Deleting a request waits for its thread, which can block
 * the message thread.
 */
#include "DownloadManager.h"

#include "CurlInputStream.h"
#include "CurlManager.h"
#include "CurlSetup.h"
#include "ReplyLimits.h"
#include <Logging.h>

namespace Tazu
{

/** One request: its thread runs the attempts; creation, completion and deletion happen
    on the message thread. The current stream is guarded by streamLock so that deletion
    can cancel it from the message thread. */
class DownloadManager::Download : public juce::Thread
{
public:
    Download (DownloadManager& m, const juce::URL& url, int id, Completion c, Progress p, const juce::String& headers, juce::int64 maxBytesIn)
        : juce::Thread ("DownloadManager::Download"),
          owner (m),
          maxBytes (maxBytesIn),
          completion (std::move (c)),
          progress (std::move (p)),
          extraHeaders (headers),
          connectTimeoutMs (m.connectTimeoutMs),
          retryLimit (m.retryLimit),
          progressIntervalMs (m.progressIntervalMs),
          blockSize (m.blockSize),
          retryDelay (m.retryDelay)
    {
        result.url = juce::URL (url); // copy-assigning JUCE's empty POST data passes memcpy null pointers
        result.downloadId = id;
        self = this;
    }

    ~Download() override
    {
        // Never kill a thread inside libcurl: cancel the transfer, then wait for it.
        signalThreadShouldExit();
        {
            const juce::ScopedLock sl (streamLock);
            if (stream != nullptr)
                stream->cancel();
        }
        if (! waitForThreadToExit (owner.shutdownTimeoutMs))
        {
            Logging::logMessage ("Waiting for a cancelled request to end", LogLevel::WARN);
            // The thread still uses this object's members, so destruction cannot go on before it
            // ends, however long that takes.
            waitForThreadToExit (-1);
        }
        // Comes after the thread's end, as run and updateProgress copy the reference; messages
        // already posted then find null and do nothing.
        masterReference.clear();
    }

    void run() override
    {
        // A retryLimit of 2 allows three attempts; the passes stop early on success, on
        // cancellation or on a reply over the limit.
        for (int pass = 0; pass <= retryLimit; ++pass)
        {
            if (threadShouldExit())
                break;

            ++result.attempts;
            if (downloadEntireUrl() || tooLarge)
                break;

            if (retryDelay > 0 && ! threadShouldExit())
                wait (juce::roundToInt (retryDelay * 1000.0));
        }

        if (threadShouldExit())
            return;

        juce::WeakReference<Download> ref (self);
        juce::MessageManager::callAsync ([ref]
                                         {
            if (auto* d = ref.get())
                d->complete(); });
    }

    void complete()
    {
        // Listeners and the callback may delete this request, so what is needed later is copied to
        // locals first and the weak reference is tested before each further use. The closing
        // progress call comes for failed requests too, with a delta of 0.
        auto& manager = owner;
        const auto size = (juce::int64) result.data.getSize();
        const auto url = result.url;
        juce::WeakReference<Download> ref (this);

        manager.listeners.call ([&] (DownloadManager::Listener& l)
                                { l.downloadProgress (url, size, size, 0); });

        if (ref.get() != nullptr && completion)
        {
            auto callback = completion; // the callback may delete this request
            callback (result);
        }

        if (ref.get() != nullptr)
            manager.downloadFinished (this);
    }

    DownloadManager& owner;
    const juce::int64 maxBytes;
    bool tooLarge = false;
    DownloadResult result;
    Completion completion;
    Progress progress;
    juce::String extraHeaders;
    bool started = false;

private:
    bool downloadEntireUrl()
    {
        const bool usePost = ! result.url.getPostDataAsMemoryBlock().isEmpty();
        CurlInputStream* s = nullptr;
        {
            // The destructor sets the exit flag before it takes this lock. Either it finds the new
            // stream here and cancels it, or the flag is already visible below and this thread
            // cancels the stream itself.
            const juce::ScopedLock sl (streamLock);
            stream = std::make_unique<CurlInputStream> (result.url, usePost);
            s = stream.get();
            if (threadShouldExit())
                s->cancel();
        }

        if (extraHeaders.isNotEmpty())
            s->withExtraHeaders (extraHeaders);
        s->withConnectionTimeout (connectTimeoutMs);

        result.ok = false;
        bool ok = false;

        if (s->connect (nullptr))
        {
            result.httpCode = s->getStatusCode();
            result.responseHeaders = s->getResponseHeaders();
            result.data.reset();
            lastProgressTime = juce::Time::getMillisecondCounter();
            lastProgressBytes = 0;

            auto total = s->getTotalLength();
            const bool lengthKnown = total >= 0;
            if (lengthKnown && total > maxBytes)
            {
                refuseTooLarge();
                return false;
            }
            // An unknown length becomes the largest value, so the loop and the block size below
            // need no special case; progress receives that value as its total.
            if (! lengthKnown)
                total = std::numeric_limits<juce::int64>::max();
            else if (result.httpCode == 200)
                result.data.ensureSize ((size_t) total);

            juce::int64 downloaded = 0;
            juce::HeapBlock<char> buffer (128000);

            while (! s->isExhausted() && ! threadShouldExit() && downloaded < total)
            {
                // For a known 300000 bytes and blocks of 128000, full reads ask for 128000, 128000
                // and 44000, so nothing past the announced length is requested.
                const auto wanted = (int) juce::jmin ((juce::int64) blockSize, (juce::int64) 128000, total - downloaded);
                const auto n = s->read (buffer.get(), wanted);

                if (n > 0)
                {
                    // Needed for replies without a length, which passed the test above unmeasured.
                    if (downloaded + n > maxBytes)
                    {
                        refuseTooLarge();
                        return false;
                    }
                    const auto used = (size_t) downloaded;
                    // Doubling keeps the number of reallocations small: 128100 bytes needed with
                    // 128000 held makes 256000, or maxBytes if that is less.
                    if (used + (size_t) n > result.data.getSize())
                        result.data.ensureSize ((size_t) juce::jmin (maxBytes, juce::jmax ((juce::int64) (used + (size_t) n), (juce::int64) result.data.getSize() * 2)));
                    std::memcpy (static_cast<char*> (result.data.getData()) + used, buffer.get(), (size_t) n);
                    downloaded += n;
                    // Judged after each block because the loop may end by its own condition,
                    // without another read that returns 0.
                    ok = result.httpCode == 200 && ! s->isError() && (downloaded == total || s->isExhausted());
                    updateProgress (downloaded, total, false);
                    continue;
                }

                // An end without data is a success just for a reply of unknown length; with a
                // known length it means bytes are missing, and a negative count is an error.
                ok = n == 0 && s->isExhausted() && ! lengthKnown && ! s->isError() && result.httpCode == 200;
                break;
            }

            result.data.setSize ((size_t) downloaded);

            if (threadShouldExit())
                ok = false;

            if (! ok && result.httpCode != 204)
                logFailure (*s);

            updateProgress (downloaded, total, true);
        }
        else
        {
            logFailure (*s);
        }

        // Reached for outcomes logFailure passed over, such as a 204 reply, which is not logged
        // but still counts as not ok.
        if (! ok && result.lastError.isEmpty())
            result.lastError = errorTextOf (*s);

        result.ok = ok;
        return ok;
    }

    /** A reply over the limit: nothing of it is kept, and it is not tried again. */
    void refuseTooLarge()
    {
        result.data.reset();
        result.ok = false;
        result.lastError = "Reply too large: " + ReplyLimits::tooLargeText (maxBytes);
        Logging::logMessage ("Failed to download: " + CurlSetup::urlForLog (result.url) + " " + result.lastError, LogLevel::ERR);
        tooLarge = true;
    }

    juce::String errorTextOf (CurlInputStream& s) const
    {
        auto text = s.getErrorText();
        if (text.isEmpty() && result.httpCode > 0)
            text = "HTTP Error " + juce::String (result.httpCode);
        return text;
    }

    void logFailure (CurlInputStream& s)
    {
        if (threadShouldExit())
            return; // cancelled: not a failure of the request
        if (result.lastError.isEmpty())
            result.lastError = errorTextOf (s);
        Logging::logMessage ("Failed to download: " + CurlSetup::urlForLog (result.url) + " " + result.lastError, LogLevel::ERR);
    }

    void updateProgress (juce::int64 downloaded, juce::int64 total, bool final)
    {
        // Without a progress callback, listeners hear of this request just once, from complete.
        if (! progress)
            return;

        const auto now = juce::Time::getMillisecondCounter();
        // With an interval of 1000 ms counted from the start of the reply, 300 bytes at 400 ms are
        // passed over and 900 bytes at 1100 ms are reported with a delta of 900. The final call
        // skips the interval, yet stays silent when nothing new arrived.
        if (! final && now < lastProgressTime + (juce::uint32) progressIntervalMs)
            return;

        const auto previous = lastProgressBytes;
        lastProgressBytes = downloaded;
        lastProgressTime = now;

        if (downloaded <= previous)
            return;

        juce::WeakReference<Download> ref (self);
        const auto delta = downloaded - previous;
        juce::MessageManager::callAsync ([ref, downloaded, total, delta]
                                         {
            auto* d = ref.get();
            if (d == nullptr)
                return;
            const auto url = d->result.url;
            d->owner.listeners.call ([&] (DownloadManager::Listener& l) { l.downloadProgress (url, downloaded, total, delta); });
            if (ref.get() != nullptr && d->progress)
                d->progress (downloaded, total, delta); });
    }

    juce::CriticalSection streamLock;
    std::unique_ptr<CurlInputStream> stream;
    const int connectTimeoutMs, retryLimit, progressIntervalMs, blockSize;
    const double retryDelay;
    juce::uint32 lastProgressTime = 0;
    juce::int64 lastProgressBytes = 0;
    juce::WeakReference<Download> self; // made on the message thread, copied by the request thread

    JUCE_DECLARE_WEAK_REFERENCEABLE (Download)
};

//==============================================================================
DownloadManager::DownloadManager (int connectMs, int shutdownMs)
    : curl (CurlManager::getInstance()), connectTimeoutMs (connectMs), shutdownTimeoutMs (shutdownMs)
{
}

DownloadManager::~DownloadManager()
{
    // Ends the request threads while the members they read still exist and the share of libcurl is
    // still held.
    cancelAllDownloads();
    listeners.clear();
}

int DownloadManager::startAsyncDownload (const juce::String& url, const juce::String& postData, Completion completion, Progress progress, const juce::String& extraHeaders, juce::int64 maxBytes)
{
    auto u = juce::URL::createWithoutParsing (url);
    if (postData.isNotEmpty())
        u = u.withPOSTData (postData);
    return startAsyncDownload (u, std::move (completion), std::move (progress), extraHeaders, maxBytes);
}

int DownloadManager::startAsyncDownload (const juce::URL& url, Completion completion, Progress progress, const juce::String& extraHeaders, juce::int64 maxBytes)
{
    // The first id is 1. The completion arrives through the message loop, so the caller has the id
    // before the callback runs.
    const auto id = ++lastId;
    downloads.add (new Download (*this, url, id, std::move (completion), std::move (progress), extraHeaders, maxBytes));
    startWaitingDownloads();
    return id;
}

void DownloadManager::cancelAllDownloads()
{
    runningDownloads = 0;
    for (int i = downloads.size(); --i >= 0;)
        downloads.remove (i, true);
}

void DownloadManager::setConcurrentDownloadLimit (int n)
{
    // A lower limit stops no running request; it holds back new ones until enough have ended.
    maxDownloads = n;
    startWaitingDownloads();
}

void DownloadManager::addListener (Listener* listener) { listeners.add (listener); }

void DownloadManager::removeListener (Listener* listener) { listeners.remove (listener); }

void DownloadManager::startWaitingDownloads()
{
    for (auto* d : downloads)
    {
        if (runningDownloads >= maxDownloads)
            break;
        if (d->started)
            continue;
        ++runningDownloads;
        d->started = true;
        d->startThread (threadPriority);
    }
}

void DownloadManager::downloadFinished (Download* download)
{
    runningDownloads = juce::jmax (0, runningDownloads - 1);
    downloads.removeObject (download, true);
    startWaitingDownloads();

    // Tested after the completion callback has run and waiting requests were started, so a request
    // added by that callback delays the notice.
    if (downloads.isEmpty())
        listeners.call ([] (Listener& l)
                        { l.allDownloadsFinished(); });
}

} // namespace Tazu
