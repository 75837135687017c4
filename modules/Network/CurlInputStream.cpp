/*
 * Runs one HTTP request through a libcurl easy handle inside its own multi handle and offers the
 * reply as a stream. connect() sets the options and then repeats performStep() until body bytes
 * arrive or the transfer ends; read() and setPosition() go on driving it the same way, so nothing
 * moves between calls. libcurl's callbacks run inside performStep() and fill the header text and
 * the receive buffer, which read() drains. The lock covers the handles and the transfer state and
 * is given up during the socket wait, where cancel() can step in.
 */
#include "CurlInputStream.h"

#include "CurlManager.h"
#include "CurlSetup.h"
#include "RequestBody.h"
#include "ResponseHeaders.h"
#include <Logging.h>
#include <Utf8Text.h>

#include <curl/curl.h>

#include <atomic>
#include <cstring>

namespace Tazu
{

// State of one transfer, shared by the reading thread and cancel(). Methods ending in Locked
// expect the caller to hold the lock.
struct CurlInputStream::Impl
{
    Impl (const juce::URL& u, bool post) : curl (CurlManager::getInstance()), url (u), isPost (post), command (post ? "POST" : "GET")
    {
        const juce::ScopedLock sl (curl->getLock());

        multi = curl_multi_init();
        easy = curl_easy_init();

        // All or nothing: if one step fails both handles end up null, and the null easy handle is
        // what later calls take as a failed stream.
        if (multi == nullptr || easy == nullptr || curl_multi_add_handle (multi, easy) != CURLM_OK)
        {
            if (easy != nullptr)
                curl_easy_cleanup (easy);
            if (multi != nullptr)
                curl_multi_cleanup (multi);
            easy = nullptr;
            multi = nullptr;
            Logging::logMessage ("curl initialization failed", LogLevel::ERR);
        }
        // An empty text makes getErrorText() fall back to libcurl's general message for the code.
        errorBuffer[0] = 0;
    }

    ~Impl()
    {
        const juce::ScopedLock sl (lock);
        releaseHandlesLocked();
    }

    // Over means released, failed or completed. Bytes may still wait in the buffer, so readers
    // check that first.
    bool isOverLocked() const { return easy == nullptr || transferResult != 0 || finished; }
    size_t bufferedLocked() const { return receiveBuffer.getSize() - readOffset; }

    // Advances the read offset rather than moving memory on each read. The front is cut off only
    // once it exceeds 1 MiB and half of the buffer: with 3,000,000 bytes held, an offset of
    // 1,400,000 stays, while 1,600,000 is removed and leaves 1,400,000 bytes at offset 0.
    void consumeLocked (size_t n)
    {
        readOffset += n;
        if (readOffset == receiveBuffer.getSize())
        {
            receiveBuffer.setSize (0);
            readOffset = 0;
        }
        else if (readOffset > 1 << 20 && readOffset * 2 > receiveBuffer.getSize())
        {
            receiveBuffer.removeSection (0, readOffset);
            readOffset = 0;
        }
    }

    // May be called repeatedly, as released handles are null. The easy handle leaves the multi
    // handle before either is cleaned up, and the header list is freed only after that, since
    // libcurl does not copy it. Received bytes stay readable.
    void releaseHandlesLocked()
    {
        if (easy != nullptr)
        {
            if (multi != nullptr)
                curl_multi_remove_handle (multi, easy);
            curl_slist_free_all (headerList);
            headerList = nullptr;
            curl_easy_cleanup (easy);
            easy = nullptr;
        }
        if (multi != nullptr)
        {
            curl_multi_cleanup (multi);
            multi = nullptr;
        }
    }

    void cancel()
    {
        const juce::ScopedLock sl (lock);
        cancelled = true;
        // During the wait the multi handle is in use without the lock, so releasing it here would
        // pull it away from the poll. A wake-up sent just before the poll begins is not lost:
        // libcurl then lets that poll return at once.
        if (inPoll && multi != nullptr)
            curl_multi_wakeup (multi); // the polling thread releases the handles itself
        else
            releaseHandlesLocked();
    }

    //==============================================================================
    static size_t writeCallback (char* ptr, size_t size, size_t count, void* userdata)
    {
        auto& self = *static_cast<Impl*> (userdata);
        // Returning fewer bytes than were offered makes libcurl end the transfer with a write
        // error.
        if (self.easy == nullptr || self.transferResult != 0 || self.cancelled)
            return 0;

        auto bytes = (juce::int64) (size * count);
        // Bytes that setPosition() wants to pass over are dropped here and never buffered. With
        // skipCount 10, a chunk of 4 is dropped whole and leaves 6; a following chunk of 16 loses
        // 6 and adds 10 to the buffer.
        const auto skipped = juce::jmin (bytes, self.skipCount);
        self.skipCount -= skipped;
        if (bytes > skipped)
            self.receiveBuffer.append (ptr + skipped, (size_t) (bytes - skipped));
        // Skipped bytes count as taken, or libcurl would see a short write.
        return size * count;
    }

    // libcurl hands over one complete header line per call, for each response in a redirect chain.
    static size_t headerCallback (char* ptr, size_t size, size_t count, void* userdata)
    {
        auto& self = *static_cast<Impl*> (userdata);
        if (self.easy == nullptr || self.transferResult != 0 || self.cancelled)
            return 0;

        const auto line = Utf8Text::toString (ptr, size * count);
        if (line.containsChar (':'))
        {
            // The target is judged while the header arrives, before libcurl sends anything to it.
            if (self.isRedirectStatus() && line.upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase ("location")
                && ! self.mayFollow (line.fromFirstOccurrenceOf (":", false, false).trim()))
                return 0; // libcurl ends the transfer before it follows
            self.responseHeaderText << line;
        }
        else if (line.startsWith ("HTTP/"))
        {
            // "HTTP/1.1 302 Found" gives 302. Each status line starts a new response, so the text
            // collected from the one before is dropped and the caller sees the headers of the last
            // response.
            self.replyStatus = line.fromFirstOccurrenceOf (" ", false, false).getIntValue();
            self.responseHeaderText.clear();
        }
        else
        {
            self.responseHeaderText << line;
        }
        return size * count;
    }

    // With redirects switched off a Location header is ordinary data for the caller. 304 answers a
    // conditional request and leads nowhere.
    bool isRedirectStatus() const { return maxRedirects > 0 && replyStatus >= 300 && replyStatus < 400 && replyStatus != 304; }

    /** A redirect is followed only to https, and a form only to the origin it was made for
        (a sign-in is never posted again to another scheme, host or port). */
    bool mayFollow (const juce::String& location)
    {
        // The address in use now is the base against which a relative Location is resolved.
        char* current = nullptr;
        if (curl_easy_getinfo (easy, CURLINFO_EFFECTIVE_URL, &current) != CURLE_OK)
            current = nullptr;
        juce::String address;
        const auto origin = CurlSetup::originOf (location, current != nullptr ? Utf8Text::fromCString (current) : juce::String(), &address);
        const bool https = origin.startsWith ("https://");
        if (https && (! isPost || origin == requestOrigin))
            return true;

        // An https target gets here only when a form would leave its origin, so the flag also
        // selects the reason given in the text. If no address could be made out, the raw location
        // is shown without its query.
        refuseRedirect (address.isNotEmpty() ? address : location.upToFirstOccurrenceOf ("?", false, false), https);
        return false;
    }

    void refuseRedirect (const juce::String& address, bool otherOrigin)
    {
        refuse (CurlSetup::refusedRedirectText (address, otherOrigin));
    }

    void refuse (const juce::String& text)
    {
        // The first reason is kept: performStep() may report a refusal again when the transfer
        // ends.
        if (refusal.isNotEmpty())
            return;
        refusal = text;
        Logging::logMessage (refusal, LogLevel::ERR);
    }

    // Hands libcurl the next piece of the body; 0 tells it that the body has ended.
    static size_t uploadReader (char* buffer, size_t size, size_t count, void* userdata)
    {
        auto& self = *static_cast<Impl*> (userdata);
        if (self.easy == nullptr || self.transferResult != 0 || self.cancelled || self.uploadSource == nullptr)
            return 0;

        const auto total = (juce::int64) self.uploadSource->getSize();
        // Limited to what is left: with a body of 100 bytes, position 90 and room for 64, 10 bytes
        // are copied, and the next call returns 0.
        const auto n = (size_t) juce::jlimit ((juce::int64) 0, total, juce::jmin ((juce::int64) (size * count), total - self.uploadPosition));
        if (n > 0)
            std::memcpy (buffer, static_cast<const char*> (self.uploadSource->getData()) + self.uploadPosition, n);
        self.uploadPosition += (juce::int64) n;
        return n;
    }

    // libcurl calls this when it has to send the body again, for example after a redirect that
    // keeps the POST.
    static int uploadSeeker (void* userdata, curl_off_t offset, int origin)
    {
        auto& self = *static_cast<Impl*> (userdata);
        const auto target = CurlInputStream::uploadSeekTarget (self.uploadPosition, (juce::int64) self.postData.getSize(), (juce::int64) offset, origin);
        if (target < 0)
            return CURL_SEEKFUNC_FAIL;

        self.uploadPosition = target;
        return CURL_SEEKFUNC_OK;
    }

    //==============================================================================
    bool setOptionsLocked()
    {
        auto urlString = CurlSetup::urlText (url, ! isPost);
        requestOrigin = CurlSetup::originOf (urlString);

        if (! requestHeaders.endsWithChar ('\n'))
            requestHeaders << "\r\n";

        if (isPost)
        {
            // The body is the form-encoded parameters followed by the URL's raw post data, built
            // once so that its size is known before sending.
            postData.reset();
            juce::MemoryOutputStream body (postData, false);
            body << RequestBody::formEncode (url.getParameterNames(), url.getParameterValues());
            body << url.getPostDataAsMemoryBlock();
            // The flush trims the block to the bytes written; before it, the block may be larger
            // and the length header below would be wrong.
            body.flush();

            // A content type given by the caller, such as a multipart one with its boundary, takes
            // precedence.
            if (! requestHeaders.containsIgnoreCase ("Content-Type"))
                requestHeaders << "Content-Type: application/x-www-form-urlencoded\r\n";
            requestHeaders << "Content-length: " << (juce::int64) postData.getSize() << "\r\n";
            if (! requestHeaders.containsIgnoreCase ("Expect:"))
                requestHeaders << "Expect:\r\n"; // no 100-continue round trip
        }

        if (! requestHeaders.endsWithChar ('\n'))
            requestHeaders << "\r\n";

        const auto agent = userAgent.isNotEmpty() ? userAgent : CurlSetup::defaultUserAgent();

        // Keeps the result of the latest option in lastCode; the && chains below stop at the first
        // failure, so getErrorText() can report that one.
        auto set = [this] (CURLoption option, auto value)
        {
            lastCode = (int) curl_easy_setopt (easy, option, value);
            return lastCode == CURLE_OK;
        };

        // libcurl copies string options, so the local texts may go away after this method.
        // NOSIGNAL keeps it from using signals, which do not mix with threads.
        if (! (set (CURLOPT_URL, urlString.toRawUTF8())
               && set (CURLOPT_WRITEDATA, this)
               && set (CURLOPT_WRITEFUNCTION, &Impl::writeCallback)
               && set (CURLOPT_NOSIGNAL, 1L)
               && set (CURLOPT_MAXREDIRS, (long) maxRedirects)
               && set (CURLOPT_USERAGENT, agent.toRawUTF8())
               && set (CURLOPT_FOLLOWLOCATION, maxRedirects > 0 ? 1L : 0L)))
            return false;

        lastCode = CurlSetup::applySecurity (easy);
        if (lastCode != CURLE_OK)
            return false;

        // libcurl writes into this buffer during the transfer, so it is a member and outlives the
        // handle.
        if (! (set (CURLOPT_ERRORBUFFER, errorBuffer)
               && set (CURLOPT_ACCEPT_ENCODING, "")
               && set (CURLOPT_HTTP_VERSION, (long) CURL_HTTP_VERSION_1_1)))
            return false;

        if (isPost)
        {
            // No post fields are set, so libcurl fetches the body through the read callback; the
            // size tells it how much to expect.
            if (! (set (CURLOPT_READDATA, this)
                   && set (CURLOPT_READFUNCTION, &Impl::uploadReader)
                   && set (CURLOPT_SEEKDATA, this)
                   && set (CURLOPT_SEEKFUNCTION, &Impl::uploadSeeker)
                   && set (CURLOPT_POST, 1L)
                   && set (CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) postData.getSize())))
                return false;
        }

        // A custom command replaces just the method word of the request. Whether a body is sent
        // still depends on isPost.
        if (command != (isPost ? "POST" : "GET"))
            if (! set (CURLOPT_CUSTOMREQUEST, command.toRawUTF8()))
                return false;

        if (! (set (CURLOPT_HEADERDATA, this) && set (CURLOPT_HEADERFUNCTION, &Impl::headerCallback)))
            return false;

        const auto seconds = CurlInputStream::connectTimeoutSecondsFor (connectTimeoutMs);
        if (seconds >= 0)
        {
            // Besides the connect limit, a transfer that stays below 100 bytes per second for 10
            // seconds is ended. A negative setting leaves out all three options.
            if (! (set (CURLOPT_CONNECTTIMEOUT, (long) seconds)
                   && set (CURLOPT_LOW_SPEED_LIMIT, 100L)
                   && set (CURLOPT_LOW_SPEED_TIME, 10L)))
                return false;
        }
        return true;
    }

    bool setHeaderListLocked()
    {
        for (auto& line : juce::StringArray::fromLines (requestHeaders))
        {
            if (line.isEmpty())
                continue;
            // On failure libcurl returns null and leaves the old list intact, so headerList must
            // keep its value until success or the list would leak.
            auto* appended = curl_slist_append (headerList, line.toRawUTF8());
            if (appended == nullptr)
            {
                lastCode = CURLE_OUT_OF_MEMORY;
                return false;
            }
            headerList = appended;
        }
        lastCode = (int) curl_easy_setopt (easy, CURLOPT_HTTPHEADER, headerList);
        return lastCode == CURLE_OK;
    }

    /** One wait on the sockets and one perform; ends at once once the transfer failed. */
    void performStep()
    {
        {
            const juce::ScopedLock sl (lock);
            // Nothing is done after a release or failure, so the loops calling this must check for
            // the end themselves.
            if (multi == nullptr || transferResult != 0 || easy == nullptr)
                return;

            long timeoutMs = -1;
            if (auto rc = curl_multi_timeout (multi, &timeoutMs))
            {
                transferResult = rc;
                return;
            }
            // A negative value means that libcurl has no timer pending. The wait is capped at 5 s:
            // 200 stays 200 ms, 12000 becomes 5000, and so does -1.
            if (timeoutMs < 0)
                timeoutMs = 5000;
            pollMs = (int) juce::jmin (timeoutMs, 5000L);
            // Set under the same lock as the check above, so cancel() cannot release the handles
            // between here and the poll.
            inPoll = true;
        }

        // Outside the lock, so that cancel() can wake the wait up.
        int numFds = 0;
        const auto pollResult = curl_multi_poll (multi, nullptr, 0, pollMs, &numFds);

        const juce::ScopedLock sl (lock);
        inPoll = false;

        // cancel() left the handles alone during the wait, so they are released here before
        // libcurl is called again.
        if (cancelled)
        {
            releaseHandlesLocked();
            return;
        }
        if (pollResult != CURLM_OK)
        {
            transferResult = -1;
            return;
        }

        int running = 0;
        CURLMcode rc;
        // The write, header, read and seek callbacks run inside this call, on this thread and with
        // the lock held.
        do
            rc = curl_multi_perform (multi, &running);
        while (rc == CURLM_CALL_MULTI_PERFORM);

        if (rc != CURLM_OK)
        {
            lastCode = rc;
            transferResult = rc;
            return;
        }

        // There is just one easy handle, so no running transfer means that this one is complete,
        // with success or failure; its result comes as a message.
        if (running == 0)
        {
            int left = 0;
            while (auto* msg = curl_multi_info_read (multi, &left))
            {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy)
                {
                    transferResult = msg->data.result;
                    if (transferResult != 0)
                        lastCode = transferResult;
                    // Covers a redirect that libcurl itself turned down, so that the error text
                    // names the address.
                    if (const auto refused = CurlSetup::refusedRedirect (easy, transferResult); refused.isNotEmpty())
                        refuseRedirect (refused, false);
                    break;
                }
            }
            finished = true;
        }
    }

    // libcurl's global state outlives the handles (on Windows its end also ends Winsock's).
    std::shared_ptr<CurlManager> curl;
    juce::URL url;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    // Zero while nothing has failed; otherwise a libcurl easy or multi code, or -1 after a failed
    // wait.
    int transferResult = 0;
    char errorBuffer[CURL_ERROR_SIZE];
    // The code for the error text. Unlike transferResult it is also set when an option fails
    // before the transfer starts.
    int lastCode = 0;
    int connectTimeoutMs = 0;
    int maxRedirects = 5;
    bool isPost;
    juce::String command;
    juce::String userAgent;
    // Stays -1 when the length is unknown.
    juce::int64 totalLength = -1;
    // Bytes of the body read or skipped so far, not bytes received.
    juce::int64 position = 0;
    juce::MemoryBlock receiveBuffer;
    size_t readOffset = 0;
    juce::MemoryBlock postData;
    juce::String responseHeaderText;
    juce::String requestHeaders;
    // Keys are compared without regard to case, as HTTP header names require.
    juce::StringPairArray parsedHeaders { true };
    int statusCode = -1;
    int replyStatus = 0; // of the response whose headers arrive now
    juce::String requestOrigin;
    juce::String refusal; // the error text once the address or a redirect was refused
    bool finished = false;
    juce::int64 skipCount = 0;
    juce::int64 uploadPosition = 0;
    // Null until connect() has built the body; the read callback then points into postData, which
    // must not change during the transfer.
    const juce::MemoryBlock* uploadSource = nullptr;
    std::function<bool (int, int)> sendProgress;
    juce::CriticalSection lock;
    bool inPoll = false;
    int pollMs = 0;
    std::atomic<bool> cancelled { false };
};

//==============================================================================
CurlInputStream::CurlInputStream (const juce::URL& url, bool usePost) : impl (std::make_unique<Impl> (url, usePost)) {}

// Defined here because deleting Impl needs its full type, which the header only declares.
CurlInputStream::~CurlInputStream() = default;

CurlInputStream& CurlInputStream::withExtraHeaders (const juce::String& headers)
{
    auto& h = impl->requestHeaders;
    // Each addition is closed with a line end, so that headers from successive calls never run
    // together.
    if (h.isNotEmpty() && ! h.endsWithChar ('\n'))
        h << "\r\n";
    h << headers;
    if (h.isNotEmpty() && ! h.endsWithChar ('\n'))
        h << "\r\n";
    return *this;
}

CurlInputStream& CurlInputStream::withConnectionTimeout (int timeoutMs)
{
    impl->connectTimeoutMs = timeoutMs;
    return *this;
}

CurlInputStream& CurlInputStream::withNumRedirectsToFollow (int maxRedirects)
{
    impl->maxRedirects = maxRedirects;
    return *this;
}

CurlInputStream& CurlInputStream::withCustomRequestCommand (const juce::String& command)
{
    // An empty command keeps the GET or POST chosen by the constructor.
    if (command.isNotEmpty())
        impl->command = command;
    return *this;
}

CurlInputStream& CurlInputStream::withUserAgent (const juce::String& userAgent)
{
    impl->userAgent = userAgent;
    return *this;
}

int CurlInputStream::connectTimeoutSecondsFor (int timeoutMs)
{
    if (timeoutMs < 0)
        return -1;
    if (timeoutMs == 0)
        return 5;
    // Rounds up, so a small setting never turns into 0: 1 ms gives 1 s, 1500 gives 2 and 5000
    // gives 5. The 64-bit sum keeps values near the int limit from overflowing.
    return (int) (((juce::int64) timeoutMs + 999) / 1000);
}

juce::int64 CurlInputStream::uploadSeekTarget (juce::int64 position, juce::int64 bodySize, juce::int64 offset, int origin)
{
    // With a body of 100 bytes and position 40, SEEK_CUR with -40 lands on 0, while -41 gives -1.
    // SEEK_END with 0 gives 100, which is allowed and means that nothing is left to send.
    juce::int64 base;
    if (origin == SEEK_SET)
        base = 0;
    else if (origin == SEEK_CUR)
        base = position;
    else if (origin == SEEK_END)
        base = bodySize;
    else
        return -1;

    // Overflow-free form of 0 <= base + offset <= bodySize.
    if (offset < -base || offset > bodySize - base)
        return -1;
    return base + offset;
}

bool CurlInputStream::connect (Listener* listener)
{
    auto& d = *impl;

    if (hasCalledConnect)
    {
        const juce::ScopedLock sl (d.lock);
        return d.easy != nullptr && d.transferResult == 0;
    }
    // Set before any work, so a listener that asks this stream for its status during the upload
    // does not start the request again.
    hasCalledConnect = true;

    d.sendProgress = [this, listener] (int sent, int total)
    {
        return listener == nullptr || listener->postDataSendProgress (*this, sent, total);
    };

    {
        const juce::ScopedLock sl (d.lock);
        // Null if the constructor failed or cancel() came before the request.
        if (d.easy == nullptr)
            return false;

        // libcurl would refuse it too, with a text that names no address.
        if (const auto address = CurlSetup::urlText (d.url, false); ! CurlSetup::isHttps (address))
        {
            d.refuse (CurlSetup::refusedAddressText (address));
            d.releaseHandlesLocked();
            return false;
        }

        if (! d.setOptionsLocked() || ! d.setHeaderListLocked())
        {
            d.releaseHandlesLocked();
            return false;
        }
        if (d.isPost)
            d.uploadSource = &d.postData;
    }

    juce::int64 lastReportedUpload = 0;

    for (;;)
    {
        {
            const juce::ScopedLock sl (d.lock);

            // Tested before isOverLocked(), which is also true for a completed transfer; an empty
            // but successful reply would otherwise count as a failure.
            if (d.finished || d.bufferedLocked() > 0)
            {
                if (d.easy != nullptr)
                {
                    long code = 0;
                    if (auto rc = curl_easy_getinfo (d.easy, CURLINFO_RESPONSE_CODE, &code))
                        d.lastCode = rc;
                    d.statusCode = (int) code;
                }
                d.totalLength = -1;
                d.parsedHeaders = ResponseHeaders::parse (d.responseHeaderText);

                // With a content encoding the announced length counts the encoded bytes, so the
                // total is left at -1.
                if (d.easy != nullptr && ! d.parsedHeaders.containsKey ("content-encoding"))
                {
                    curl_off_t length = -1;
                    if (curl_easy_getinfo (d.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
                        d.totalLength = (juce::int64) length;
                }
                // A reply that started counts, even when its body then failed (read tells).
                return d.easy != nullptr && (d.transferResult == 0 || d.statusCode > 0);
            }

            // Reached with an empty buffer after a cancel, or after an error that ended the
            // transfer before its completion was reported.
            if (d.isOverLocked())
                return false;
        }

        d.performStep();

        if (d.isPost)
        {
            juce::int64 uploaded;
            {
                const juce::ScopedLock sl (d.lock);
                uploaded = d.uploadPosition;
            }
            // The listener is called only when the position has changed, and outside the lock.
            // Both figures are capped at the int limit.
            if (uploaded != lastReportedUpload)
            {
                lastReportedUpload = uploaded;
                if (! d.sendProgress ((int) juce::jmin (uploaded, (juce::int64) std::numeric_limits<int>::max()),
                                      (int) juce::jmin ((juce::int64) d.postData.getSize(), (juce::int64) std::numeric_limits<int>::max())))
                {
                    // Releasing the handles makes isError() true, so an abort by the listener
                    // looks like a cancel to later calls.
                    const juce::ScopedLock sl (d.lock);
                    d.releaseHandlesLocked();
                    return false;
                }
            }
        }
    }
}

int CurlInputStream::getStatusCode()
{
    if (! hasCalledConnect)
        connect (nullptr);
    return impl->statusCode;
}

juce::StringPairArray CurlInputStream::getResponseHeaders()
{
    if (! hasCalledConnect)
        connect (nullptr);
    const juce::ScopedLock sl (impl->lock);
    return impl->parsedHeaders;
}

juce::String CurlInputStream::getErrorText()
{
    auto& d = *impl;
    const juce::ScopedLock sl (d.lock);

    // A refusal takes precedence over libcurl's text, which would only describe the aborted
    // transfer.
    auto text = d.refusal.isNotEmpty() ? d.refusal : Utf8Text::fromCString (d.errorBuffer);
    d.errorBuffer[0] = 0;

    if (text.isEmpty() && d.lastCode > 0)
        text = Utf8Text::fromCString (curl_easy_strerror ((CURLcode) d.lastCode));
    if (d.lastCode > 0)
        text << juce::String::formatted (" [%d]", d.lastCode);
    return text;
}

bool CurlInputStream::isError() const
{
    const juce::ScopedLock sl (impl->lock);
    // A successful transfer keeps its handles until destruction, so a null handle means failed
    // setup, a refusal or a cancel.
    return impl->easy == nullptr || impl->transferResult != 0;
}

void CurlInputStream::cancel() { impl->cancel(); }

juce::int64 CurlInputStream::getTotalLength()
{
    if (! hasCalledConnect)
        connect (nullptr);
    return impl->totalLength;
}

bool CurlInputStream::isExhausted()
{
    const juce::ScopedLock sl (impl->lock);
    // False before the first connect, and also while received bytes wait after the transfer has
    // ended.
    return impl->isOverLocked() && impl->bufferedLocked() == 0;
}

// Blocks until the buffer is full or the transfer is over, so a short count means the end or a
// failure; isError() tells which. Asked for 100 with 30 buffered, it copies 30 and then drives the
// transfer for the other 70.
int CurlInputStream::read (void* destBuffer, int maxBytesToRead)
{
    if (! hasCalledConnect)
        connect (nullptr);
    if (maxBytesToRead < 1)
        return 0;

    auto& d = *impl;
    auto* dest = static_cast<char*> (destBuffer);
    int copied = 0;

    while (copied < maxBytesToRead)
    {
        {
            const juce::ScopedLock sl (d.lock);
            const auto available = d.bufferedLocked();

            if (available > 0)
            {
                const auto n = juce::jmin ((size_t) (maxBytesToRead - copied), available);
                std::memcpy (dest + copied, static_cast<const char*> (d.receiveBuffer.getData()) + d.readOffset, n);
                d.consumeLocked (n);
                d.position += (juce::int64) n;
                copied += (int) n;
                continue;
            }

            if (d.isOverLocked())
                break;
            d.skipCount = 0;
        }
        d.performStep();
    }
    return copied;
}

juce::int64 CurlInputStream::getPosition() { return impl->position; }

// Moves forward only, by discarding data. From position 100 to 1000 with 300 bytes buffered, those
// are dropped and 600 remain as skipCount; a chunk of 1000 then loses 600 in the write callback,
// and the other 400 wait for read().
bool CurlInputStream::setPosition (juce::int64 newPosition)
{
    if (! hasCalledConnect)
        connect (nullptr);

    auto& d = *impl;
    auto remaining = newPosition - d.position;

    if (remaining < 0)
        return false;
    if (remaining == 0)
        return true;

    for (;;)
    {
        {
            const juce::ScopedLock sl (d.lock);
            const auto dropped = (juce::int64) juce::jmin ((size_t) remaining, d.bufferedLocked());
            d.consumeLocked ((size_t) dropped);
            d.position += dropped;
            remaining -= dropped;

            // Leaves with remaining above 0 when the body ends too early; the position then stands
            // at the end of the data.
            if (remaining == 0 || d.isOverLocked())
                break;
            d.skipCount = remaining;
        }

        d.performStep();

        const juce::ScopedLock sl (d.lock);
        // What the callback took off skipCount was passed over in this step, so it counts towards
        // the position.
        d.position += remaining - d.skipCount;
        remaining = d.skipCount;
        d.skipCount = 0;
        if (remaining == 0)
            break;
    }

    const juce::ScopedLock sl (d.lock);
    // Reset so that the next read() does not lose bytes to an old skip.
    d.skipCount = 0;
    return remaining == 0;
}

} // namespace Tazu
