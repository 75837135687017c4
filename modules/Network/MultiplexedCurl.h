#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

typedef void CURL;
typedef void CURLM;
struct curl_slist;

namespace Tazu
{

class CurlManager;

/** Runs many HTTP GET transfers in parallel over one multi handle (HTTP/2 streams over
    shared connections where the server offers it) on the thread that calls run().
    Every callback and hook runs on that thread; one thread uses an instance at a time.
    Only wakeUp() may be called from another thread. */
class MultiplexedCurl
{
public:
    struct Transfer
    {
        MultiplexedCurl* owner = nullptr;
        juce::URL url;
        std::vector<char> data;
        bool ok = true;
        bool finished = false;
        juce::int64 bytesReceived = 0;
        int statusCode = 0;
        int attempts = 0;
        juce::String errorText;
        juce::String extraHeaders;
        CURL* easy = nullptr;
        curl_slist* headerList = nullptr;
        std::function<void (Transfer&)> callback;
        /** HTTP version of the last completed attempt (20 for HTTP/2, 11 for HTTP/1.1). */
        int httpVersion = 0;
        /** The body held in data outgrew maxReplyBytes: the transfer failed for good. */
        bool tooLarge = false;
        /** The address, or a redirect, led away from https: the transfer failed for good
            (an address that is not https is never asked, attempts stays 0). */
        bool notHttps = false;
        /** Its host failed maxHostConnectFailures connections in a row: not tried again. */
        bool hostGaveUp = false;
        /** Scheme, host and port of url (CurlSetup::originOf). */
        juce::String origin;
    };

    explicit MultiplexedCurl (int maxParallel);
    ~MultiplexedCurl();

    void setMaxParallel (int n);

    /** The URL is used as written (query and escapes unchanged). */
    void addTransfer (const juce::URL& url, std::function<void (Transfer&)> callback, const juce::String& extraHeaders = {});

    /** Runs every added transfer to its end, or until shouldAbort answers true. */
    bool run();

    juce::String takeLastErrorText();

    /** Any thread: ends the current wait early, so that shouldAbort is asked at once. */
    void wakeUp();

    /** New connections opened by the transfers so far (diagnostics and tests). */
    int getConnectionsOpened() const noexcept { return connectionsOpened; }

    /** Transfers in the multi handle now (callbacks may ask). */
    int getNumActive() const noexcept { return (int) active.size(); }

    juce::String userAgent;
    int maxAttempts = 10;
    int connectTimeoutMs = 10000;
    std::function<bool()> shouldAbort;
    std::function<void (double bytesPerSecond)> onDownloadSpeed;
    std::function<bool (int statusCode)> shouldGiveUp;
    /** Set when every callback takes the data away as it arrives (a streaming consumer):
        no room is then reserved for a whole body and no finished body's buffer is kept,
        so the memory stays that of the pieces in flight. */
    bool callbacksTakeData = false;
    /** When not negative, a transfer whose data (what its callback has not taken away)
        would grow beyond this fails at once, without further attempts. */
    juce::int64 maxReplyBytes = -1;
    /** When above 0: once this many attempts in a row to one host got no reply at all
        (unreachable, refused, a stalled handshake), every transfer to that host still
        running, retried or waiting finishes as failed without another attempt (hostGaveUp).
        A reply from the host starts the count again; each run starts afresh. */
    int maxHostConnectFailures = 0;

private:
    void startPending();
    void setupTransfer (Transfer& t);
    void processCompleted();
    void finish (std::unique_ptr<Transfer> t);
    void releaseHandle (Transfer& t);
    void reportSpeed();
    void retryLater (std::unique_ptr<Transfer> t);
    bool noteConnectOutcome (const Transfer& t, bool gotNoReply);
    void giveUpForHost (std::unique_ptr<Transfer> t);
    void refuseAddress (std::unique_ptr<Transfer> t);

    static size_t writeCallback (char* ptr, size_t size, size_t count, void* userdata);
    void takeSpareBuffer (Transfer& t, size_t expectedSize);
    void keepSpareBuffer (std::vector<char>&& buffer);

    std::shared_ptr<CurlManager> curl;
    char errorBuffer[256];
    CURLM* multi = nullptr;
    int runningCount = 0;
    int maxParallel;
    int connectionsOpened = 0;
    std::vector<std::unique_ptr<Transfer>> pending;
    std::vector<std::unique_ptr<Transfer>> active;
    size_t pendingStart = 0;
    std::map<juce::String, int> connectFailuresInARow; // per origin, this run
    std::set<juce::String> hostsGivenUp; // this run

    // Bodies of finished transfers, kept for the next ones so that their memory is not
    // mapped and faulted in afresh for every file.
    std::vector<std::vector<char>> spareBuffers;
    size_t spareBytes = 0;
    static constexpr size_t maxSpareBytes = (size_t) 64 << 20;

    JUCE_DECLARE_NON_COPYABLE (MultiplexedCurl)
};

} // namespace Tazu
