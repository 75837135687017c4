#pragma once

#include "ReplyLimits.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace Tazu
{

class CurlManager;

/** Runs HTTP requests in the background, one thread per request, and hands each result
    to its completion callback on the message thread. Every operation is called on the
    message thread; the request threads touch only their own request. */
class DownloadManager
{
public:
    struct DownloadResult
    {
        juce::URL url;
        int downloadId = 0;
        int attempts = 0;
        juce::MemoryBlock data;
        bool ok = false;
        int httpCode = 0;
        juce::StringPairArray responseHeaders { true };
        juce::String lastError;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void allDownloadsFinished() = 0;
        virtual void downloadProgress (juce::URL url, juce::int64 downloaded, juce::int64 total, juce::int64 delta) = 0;
    };

    using Completion = std::function<void (DownloadResult)>;
    using Progress = std::function<void (juce::int64 downloaded, juce::int64 total, juce::int64 delta)>;

    DownloadManager (int connectTimeoutMs, int shutdownTimeoutMs);
    ~DownloadManager();

    /** The URL is used as written; a non-empty postData makes the request a POST. A reply
        longer than maxBytes fails (an ERR line) without being kept. */
    int startAsyncDownload (const juce::String& url, const juce::String& postData, Completion completion, Progress progress = {}, const juce::String& extraHeaders = {}, juce::int64 maxBytes = defaultMaxReplyBytes);
    int startAsyncDownload (const juce::URL& url, Completion completion, Progress progress = {}, const juce::String& extraHeaders = {}, juce::int64 maxBytes = defaultMaxReplyBytes);

    static constexpr juce::int64 defaultMaxReplyBytes = ReplyLimits::standard;

    /** Deletes every request; none of them calls back afterwards. */
    void cancelAllDownloads();
    void setConcurrentDownloadLimit (int maxDownloads);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void setRetryLimit (int limit) { retryLimit = limit; }
    void setRetryDelay (double seconds) { retryDelay = seconds; }
    void setProgressInterval (int ms) { progressIntervalMs = ms; }
    void setBlockSize (int bytes) { blockSize = juce::jlimit (1, 128000, bytes); }
    void setThreadPriority (juce::Thread::Priority p) { threadPriority = p; }

    int getNumRunningDownloads() const noexcept { return runningDownloads; }
    int getNumDownloads() const noexcept { return downloads.size(); }

private:
    class Download;

    void startWaitingDownloads();
    void downloadFinished (Download* download);

    std::shared_ptr<CurlManager> curl;
    juce::ListenerList<Listener> listeners;
    int lastId = 0;
    int connectTimeoutMs, shutdownTimeoutMs;
    int retryLimit = 0;
    int progressIntervalMs = 1000;
    int blockSize = 128000;
    juce::Thread::Priority threadPriority = juce::Thread::Priority::low;
    double retryDelay = 0.0;
    int runningDownloads = 0;
    int maxDownloads = 100;
    juce::OwnedArray<Download> downloads;

    JUCE_DECLARE_NON_COPYABLE (DownloadManager)
};

} // namespace Tazu
