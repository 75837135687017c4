/*
 * Downloads a queue of URLs in parallel on one libcurl multi handle, driven by the thread that
 * calls run. addTransfer queues; startPending moves transfers into active while slots are free;
 * libcurl delivers bodies through writeCallback; processCompleted then finishes a transfer or
 * sends it round again through retryLater. A transfer belongs to one unique_ptr that moves between
 * these lists, and finish makes its last callback. Hosts that stay silent are remembered for one
 * run, and body buffers may be passed on to later transfers.
 */
#include "MultiplexedCurl.h"

#include "ReplyLimits.h"

#include "CurlManager.h"
#include "CurlSetup.h"
#include <Logging.h>
#include <Utf8Text.h>

#include <curl/curl.h>

namespace Tazu
{

MultiplexedCurl::MultiplexedCurl (int maxParallelTransfers)
    : curl (CurlManager::getInstance()), maxParallel (juce::jmax (1, maxParallelTransfers))
{
    static_assert (sizeof (errorBuffer) >= CURL_ERROR_SIZE, "libcurl needs CURL_ERROR_SIZE bytes");
    errorBuffer[0] = 0;

    const juce::ScopedLock sl (curl->getLock());
    userAgent = CurlSetup::defaultUserAgent();
    multi = curl_multi_init();
    if (multi != nullptr)
        curl_multi_setopt (multi, CURLMOPT_MAX_CONCURRENT_STREAMS, (long) maxParallel);
}

MultiplexedCurl::~MultiplexedCurl()
{
    // Easy handles must leave the multi handle before it is cleaned up, and the transfers must
    // outlive them because libcurl holds pointers into them.
    for (auto& t : active)
        releaseHandle (*t);
    if (multi != nullptr)
        curl_multi_cleanup (multi);
    shouldAbort = nullptr;
    onDownloadSpeed = nullptr;
    shouldGiveUp = nullptr;
    active.clear();
    pending.clear();
}

void MultiplexedCurl::setMaxParallel (int n)
{
    maxParallel = juce::jmax (1, n);
    if (multi != nullptr)
        curl_multi_setopt (multi, CURLMOPT_MAX_CONCURRENT_STREAMS, (long) maxParallel);
}

void MultiplexedCurl::addTransfer (const juce::URL& url, std::function<void (Transfer&)> callback, const juce::String& extraHeaders)
{
    auto t = std::make_unique<Transfer>();
    t->owner = this;
    t->url = juce::URL (url); // copy-assigning JUCE's empty POST data passes memcpy null pointers
    t->extraHeaders = extraHeaders;
    t->callback = std::move (callback);
    // The origin is the key under which failures to connect are counted, so URLs of one scheme,
    // host and port share a fate.
    t->origin = CurlSetup::originOf (CurlSetup::urlText (t->url, false));
    pending.push_back (std::move (t));
}

juce::String MultiplexedCurl::takeLastErrorText()
{
    auto text = Utf8Text::fromCString (errorBuffer);
    errorBuffer[0] = 0;
    return text;
}

void MultiplexedCurl::wakeUp()
{
    // Makes curl_multi_poll in run return early; libcurl allows this call from another thread.
    if (multi != nullptr)
        curl_multi_wakeup (multi);
}

//==============================================================================
size_t MultiplexedCurl::writeCallback (char* ptr, size_t size, size_t count, void* userdata)
{
    // libcurl calls this from curl_multi_perform, on the thread in run. Returning a number other
    // than the bytes offered ends the transfer.
    auto& t = *static_cast<Transfer*> (userdata);
    const auto bytes = size * count;

    const auto limit = t.owner->maxReplyBytes;
    if (limit >= 0 && (juce::int64) (t.data.size() + bytes) > limit)
    {
        t.tooLarge = true;
        t.data.clear();
        t.data.shrink_to_fit();
        return 0; // libcurl ends the transfer with a write error
    }

    // True for the first block of a body, before the vector has memory. When callbacks take the
    // data away, buffers do not come back and none are reused.
    if (t.data.empty() && t.data.capacity() == 0 && ! t.owner->callbacksTakeData)
    {
        curl_off_t length = -1;
        if (curl_easy_getinfo (t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK
            || length >= ((curl_off_t) 1 << 32))
            length = -1;
        t.owner->takeSpareBuffer (t, length > 0 ? (size_t) length : 0);
        if (length > 0 && (limit < 0 || length <= limit))
            t.data.reserve ((size_t) length);
    }

    t.data.insert (t.data.end(), ptr, ptr + bytes);
    t.bytesReceived += (juce::int64) bytes;

    if (t.callback)
        t.callback (t);
    return bytes;
}

void MultiplexedCurl::setupTransfer (Transfer& t)
{
    auto* easy = curl_easy_init();
    t.easy = easy;
    // The transfer still goes into active with a null handle; run finishes it as failed.
    if (easy == nullptr)
        return;

    const auto urlString = CurlSetup::urlText (t.url, true);
    curl_easy_setopt (easy, CURLOPT_URL, urlString.toRawUTF8());
    curl_easy_setopt (easy, CURLOPT_USERAGENT, userAgent.toRawUTF8());
    curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt (easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L);
    CurlSetup::applySecurity (easy);
    curl_easy_setopt (easy, CURLOPT_ERRORBUFFER, errorBuffer);

    if (t.extraHeaders.isNotEmpty())
    {
        // A failed append returns null and leaves the old list intact, so the list is replaced
        // just on success. libcurl does not copy it: it has to live until the transfer is over.
        for (auto& line : juce::StringArray::fromLines (t.extraHeaders))
            if (line.isNotEmpty())
                if (auto* list = curl_slist_append (t.headerList, line.toRawUTF8()))
                    t.headerList = list;
        curl_easy_setopt (easy, CURLOPT_HTTPHEADER, t.headerList);
    }

    if (connectTimeoutMs > 0)
    {
        // Rounded up to whole seconds: 1500 ms gives 2 and 200 ms gives 1, as 0 would select
        // libcurl's default. A transfer that stays under 100 bytes a second for 10 seconds is
        // ended too.
        curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT, (long) ((connectTimeoutMs + 999) / 1000));
        curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, 100L);
        curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME, 10L);
    }

    // The address stays valid because moving the unique_ptr does not move the Transfer.
    curl_easy_setopt (easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, &MultiplexedCurl::writeCallback);
    curl_easy_setopt (easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt (easy, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt (easy, CURLOPT_HTTP_VERSION, (long) CURL_HTTP_VERSION_2_0);
    // New transfers wait to see whether an open connection can be shared, instead of opening one
    // of their own at once.
    curl_easy_setopt (easy, CURLOPT_PIPEWAIT, 1L);
    curl_easy_setopt (easy, CURLOPT_BUFFERSIZE, 100L * 1024L); // as the curl tool: fewer, larger writes
}

void MultiplexedCurl::releaseHandle (Transfer& t)
{
    if (t.easy != nullptr)
    {
        // libcurl wants the handle out of the multi handle before its cleanup, and the header list
        // is freed after the handle that used it. The null pointers make a second call do nothing.
        if (multi != nullptr)
            curl_multi_remove_handle (multi, t.easy);
        curl_easy_cleanup (t.easy);
        t.easy = nullptr;
    }
    curl_slist_free_all (t.headerList);
    t.headerList = nullptr;
}

void MultiplexedCurl::startPending()
{
    // Entries before pendingStart are moved-from nulls; the vector is emptied in one go when the
    // last is taken, which spares shifting it for each start. Refused transfers take no slot, so
    // the loop goes straight on to the next.
    while (pendingStart < pending.size() && (int) active.size() < maxParallel)
    {
        auto t = std::move (pending[pendingStart++]);
        if (! CurlSetup::isHttps (CurlSetup::urlText (t->url, false)))
        {
            refuseAddress (std::move (t));
            continue;
        }
        if (hostsGivenUp.count (t->origin) != 0)
        {
            giveUpForHost (std::move (t));
            continue;
        }
        setupTransfer (*t);
        if (t->easy != nullptr)
            curl_multi_add_handle (multi, t->easy);
        active.push_back (std::move (t));
        ++runningCount;
    }

    if (pendingStart == pending.size())
    {
        pending.clear();
        pendingStart = 0;
    }
}

void MultiplexedCurl::takeSpareBuffer (Transfer& t, size_t expectedSize)
{
    // The smallest spare buffer that holds the body, else the largest one.
    int chosen = -1;
    for (size_t i = 0; i < spareBuffers.size(); ++i)
    {
        const auto capacity = spareBuffers[i].capacity();
        if (chosen < 0)
        {
            chosen = (int) i;
            continue;
        }
        const auto best = spareBuffers[(size_t) chosen].capacity();
        const bool fits = capacity >= expectedSize, bestFits = best >= expectedSize;
        // For 50 bytes and spares of 40, 200 and 80 the choice is 80; for 300 bytes it is 200. An
        // unknown length is passed as 0, which any buffer fits, so the smallest goes.
        if ((fits && (! bestFits || capacity < best)) || (! fits && ! bestFits && capacity > best))
            chosen = (int) i;
    }
    if (chosen < 0)
        return;

    spareBytes -= spareBuffers[(size_t) chosen].capacity();
    t.data.swap (spareBuffers[(size_t) chosen]);
    spareBuffers.erase (spareBuffers.begin() + chosen);
}

void MultiplexedCurl::keepSpareBuffer (std::vector<char>&& buffer)
{
    const auto capacity = buffer.capacity();
    if (capacity == 0 || spareBytes + capacity > maxSpareBytes)
        return;
    buffer.clear();
    spareBytes += capacity;
    spareBuffers.push_back (std::move (buffer));
}

void MultiplexedCurl::finish (std::unique_ptr<Transfer> t)
{
    t->finished = true;
    releaseHandle (*t);
    // The callback sees finished set and may read the data during this call; afterwards the buffer
    // may be passed on and the transfer is destroyed.
    if (t->callback)
        t->callback (*t);
    if (! callbacksTakeData)
        keepSpareBuffer (std::move (t->data));
}

void MultiplexedCurl::processCompleted()
{
    int left = 0;
    while (auto* msg = curl_multi_info_read (multi, &left))
    {
        if (msg->msg != CURLMSG_DONE)
            continue;

        auto* easy = msg->easy_handle;
        // Copied at once: the message becomes invalid when its handle is removed from the multi
        // handle.
        const auto result = msg->data.result;

        auto it = std::find_if (active.rbegin(), active.rend(), [easy] (auto& t)
                                { return t->easy == easy; });
        if (it == active.rend())
            continue;

        auto t = std::move (*it);
        // A reverse iterator's base lies one element past the entry it refers to, so next is
        // needed to erase the entry found and not its neighbour.
        active.erase (std::next (it).base());

        long code = 0;
        if (curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK)
            code = 0;
        t->statusCode = (int) code;

        long version = 0;
        if (curl_easy_getinfo (easy, CURLINFO_HTTP_VERSION, &version) == CURLE_OK)
            t->httpVersion = version == CURL_HTTP_VERSION_2_0 ? 20 : version == CURL_HTTP_VERSION_1_1 ? 11
                                                                                                      : (int) version;

        long connects = 0;
        if (curl_easy_getinfo (easy, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK)
            connectionsOpened += (int) connects;

        curl_slist_free_all (t->headerList);
        t->headerList = nullptr;

        if (result == CURLE_OK && t->statusCode == 200)
        {
            noteConnectOutcome (*t, false);
            t->ok = true;
            t->errorText.clear();
            finish (std::move (t));
            continue;
        }

        t->ok = false;
        const auto where = CurlSetup::urlForLog (t->url);
        if (result == CURLE_OK)
        {
            Logging::logMessage ("Download failed: HTTP " + juce::String (t->statusCode) + " " + where, LogLevel::ERR);
            t->errorText = "HTTP Error " + juce::String (t->statusCode);
        }
        else if (t->tooLarge)
        {
            // Asked before the libcurl text is used, since the refusal arrives here as a plain
            // write error.
            t->errorText = "Reply too large: " + ReplyLimits::tooLargeText (maxReplyBytes);
            Logging::logMessage ("Download failed: " + t->errorText + " " + where, LogLevel::ERR);
        }
        else if (const auto refused = CurlSetup::refusedRedirect (easy, result); refused.isNotEmpty())
        {
            // Another attempt would be sent the same way: it fails for good.
            t->notHttps = true;
            t->errorText = CurlSetup::refusedRedirectText (refused, false);
            Logging::logMessage ("Download failed: " + t->errorText + " " + where, LogLevel::ERR);
        }
        else
        {
            t->errorText = Utf8Text::fromCString (curl_easy_strerror (result));
            Logging::logMessage ("Download failed: (" + juce::String (t->bytesReceived) + ") " + t->errorText + " " + where,
                                 LogLevel::ERR);
        }

        ++t->attempts;
        // No reply means a libcurl failure with neither status nor bytes. A refusal made on this
        // side says nothing about the host and is left out.
        const bool hostFailed = noteConnectOutcome (*t, result != CURLE_OK && t->statusCode == 0 && t->bytesReceived == 0 && ! t->tooLarge && ! t->notHttps);
        // The attempt just ended is already counted, so a maxAttempts of 3 makes the third failure
        // the last.
        const bool giveUp = (shouldGiveUp && t->statusCode >= 300 && shouldGiveUp (t->statusCode))
                            || t->attempts >= maxAttempts || t->tooLarge || t->notHttps || hostFailed;
        if (giveUp)
        {
            t->hostGaveUp = hostFailed;
            finish (std::move (t));
            continue;
        }

        retryLater (std::move (t));
    }

    reportSpeed();
}

void MultiplexedCurl::retryLater (std::unique_ptr<Transfer> t)
{
    t->data.clear();
    t->bytesReceived = 0;
    releaseHandle (*t);
    // finished is still unset and data is empty, which lets the callback know that what earlier
    // blocks gave it no longer counts.
    if (t->callback)
        t->callback (*t);

    // Transfers waiting for a slot go first: one file's retries never hold up the others.
    if (pendingStart < pending.size())
    {
        pending.push_back (std::move (t));
        return;
    }
    ++runningCount;
    setupTransfer (*t);
    if (t->easy != nullptr)
        curl_multi_add_handle (multi, t->easy);
    active.push_back (std::move (t));
}

bool MultiplexedCurl::noteConnectOutcome (const Transfer& t, bool gotNoReply)
{
    if (maxHostConnectFailures <= 0)
        return false;
    if (hostsGivenUp.count (t.origin) != 0)
        return true;
    auto& inARow = connectFailuresInARow[t.origin];
    if (! gotNoReply)
    {
        inARow = 0;
        return false;
    }
    // With a limit of 3, the first two silent failures return false and the third gives the origin
    // up; one reply in between starts the count again.
    if (++inARow < maxHostConnectFailures)
        return false;

    hostsGivenUp.insert (t.origin);
    Logging::logMessage ("Download failed: " + t.origin + " gave no reply to " + juce::String (inARow)
                             + " connections in a row; its files are not tried again",
                         LogLevel::ERR);

    // Its other transfers end at once, the running ones too: each would wait as long again.
    for (size_t i = 0; i < active.size();)
    {
        // There is no ++i after an erase, as the next entry moves to index i. Waiting transfers of
        // the origin are not touched here: startPending ends them when their turn comes.
        if (active[i]->origin == t.origin && active[i].get() != &t)
        {
            auto other = std::move (active[i]);
            active.erase (active.begin() + (long) i);
            --runningCount;
            giveUpForHost (std::move (other));
        }
        else
        {
            ++i;
        }
    }
    return true;
}

void MultiplexedCurl::giveUpForHost (std::unique_ptr<Transfer> t)
{
    t->ok = false;
    t->hostGaveUp = true;
    t->data.clear();
    t->bytesReceived = 0;
    t->errorText = "No reply from " + t->origin;
    finish (std::move (t));
}

void MultiplexedCurl::refuseAddress (std::unique_ptr<Transfer> t)
{
    // libcurl would refuse it too, as a failed attempt with a text that names no address.
    t->ok = false;
    t->notHttps = true;
    t->errorText = CurlSetup::refusedAddressText (CurlSetup::urlText (t->url, false));
    Logging::logMessage ("Download failed: " + t->errorText, LogLevel::ERR);
    finish (std::move (t));
}

void MultiplexedCurl::reportSpeed()
{
    if (! onDownloadSpeed)
        return;

    double total = 0.0;
    for (auto& t : active)
    {
        curl_off_t speed = 0;
        if (t->easy != nullptr && curl_easy_getinfo (t->easy, CURLINFO_SPEED_DOWNLOAD_T, &speed) == CURLE_OK)
            total += (double) speed;
    }
    onDownloadSpeed (total);
}

bool MultiplexedCurl::run()
{
    if (multi == nullptr)
    {
        pending.clear();
        pendingStart = 0;
        return true;
    }

    connectFailuresInARow.clear();
    hostsGivenUp.clear();
    startPending();
    curl_multi_setopt (multi, CURLMOPT_PIPELINING, (long) CURLPIPE_MULTIPLEX);
    curl_multi_perform (multi, &runningCount);

    for (;;)
    {
        // Completed transfers go first because they free the slots that startPending fills.
        processCompleted();
        startPending();

        // A transfer whose handle could not be made never completes: finish it as failed.
        for (size_t i = 0; i < active.size();)
        {
            if (active[i]->easy == nullptr)
            {
                auto t = std::move (active[i]);
                active.erase (active.begin() + (long) i);
                t->ok = false;
                t->errorText = "curl initialization failed";
                finish (std::move (t));
            }
            else
            {
                ++i;
            }
        }

        if (active.empty() && pending.empty())
            break;
        if (shouldAbort && shouldAbort())
            break;

        long timeoutMs = -1;
        curl_multi_timeout (multi, &timeoutMs);
        // -1 and values from 2000 up become 1000, while 1500 stays 1500, so shouldAbort is asked
        // again within about two seconds even when nothing arrives.
        const int waitMs = (timeoutMs < 0 || timeoutMs >= 2000) ? 1000 : (int) timeoutMs;

        if (curl_multi_poll (multi, nullptr, 0, waitMs, nullptr) != CURLM_OK)
            break;
        curl_multi_perform (multi, &runningCount);
    }

    // After a normal end active is empty, so this reports a speed of 0.
    reportSpeed();

    // Transfers left by an abort or a failed poll are dropped without a last callback.
    for (auto& t : active)
        releaseHandle (*t);
    active.clear();
    pending.clear();
    pendingStart = 0;
    runningCount = 0;
    return true;
}

} // namespace Tazu
