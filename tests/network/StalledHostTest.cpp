// A file host whose TLS handshake never completes costs a bounded number of attempts, and
// the transfers to a healthy host in the same run are not held up by its retries.

#include "NetworkTestSupport.h"

#include <MultiplexedCurl.h>
#include <ServerLogin.h>

#include <testing/TestService.h>

#include <gtest/gtest.h>

using namespace TazuTest;

namespace
{
/** A loopback socket that takes connections (the kernel completes them) and never says a
    word: every TLS handshake with it stalls. */
class StalledServer
{
public:
    StalledServer()
    {
        if (listener.createListener (0, "127.0.0.1"))
            port = listener.getBoundPort();
    }

    std::string url (int i) const { return "https://127.0.0.1:" + std::to_string (port) + "/files/1/" + std::to_string (i) + "?t=secret"; }

    juce::StreamingSocket listener;
    int port = 0;
};

struct Outcome
{
    int finals = 0, ok = 0, attempts = 0, gaveUp = 0;
};

std::vector<std::string> fileUrlsOf (TazuService::TestService& service, const TempFolder& data)
{
    Tazu::ServerLogin login (data.get(), "dorvo", juce::String (service.baseUrl()));
    bool done = false;
    login.loginWithCredentials (service.username(), service.password(), {}, [&] (auto)
                                { done = true; });
    std::vector<std::string> urls;
    if (! pumpUntil ([&]
                     { return done; }))
        return urls;
    done = false;
    login.serverGet (juce::String (service.baseUrl()) + "/products/urls/3.1.8/windows/110101/", [&] (Tazu::DownloadManager::DownloadResult r)
                     {
                         const auto list = juce::JSON::parse (r.data.toString()).getProperty ("urls", {});
                         if (auto* object = list.getDynamicObject())
                             for (auto& member : object->getProperties())
                                 urls.push_back (member.value.toString().toStdString());
                         done = true; });
    pumpUntil ([&]
               { return done; });
    return urls;
}
} // namespace

TEST (StalledHost, AHostThatNeverAnswersCostsABoundedNumberOfAttempts)
{
    TazuService::TestService service { ipv4Only() };
    ASSERT_TRUE (service.ok()) << service.error();
    StalledServer stalled;
    ASSERT_GT (stalled.port, 0);

    TempFolder data;
    const auto healthy = fileUrlsOf (service, data);
    ASSERT_GE (healthy.size(), 3u);

    constexpr int stalledFiles = 12, parallel = 2, attemptsEach = 5, limit = 4;
    Tazu::MultiplexedCurl multi (parallel);
    multi.maxAttempts = attemptsEach;
    multi.connectTimeoutMs = 1000;
    multi.maxHostConnectFailures = limit;

    // Without the limit the stalled files alone would take 12 x 5 attempts of a second
    // each, two at a time: the run is cut off well before, and that counts as a failure.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    bool cutOff = false;
    multi.shouldAbort = [&]
    { return cutOff = juce::Time::getMillisecondCounter() > deadline; };

    Outcome bad, good;
    const auto add = [&] (const std::string& url, Outcome& outcome)
    {
        multi.addTransfer (rawUrl (url), [&] (Tazu::MultiplexedCurl::Transfer& t)
                           {
            if (! t.finished)
                return;
            ++outcome.finals;
            outcome.ok += t.ok ? 1 : 0;
            outcome.attempts += t.attempts;
            outcome.gaveUp += t.hostGaveUp ? 1 : 0; });
    };
    // The stalled files come first, the healthy ones after them.
    for (int i = 0; i < stalledFiles; ++i)
        add (stalled.url (i), bad);
    for (size_t i = 0; i < 3; ++i)
        add (healthy[i], good);

    LogWatch log;
    multi.run();

    EXPECT_FALSE (cutOff) << "the run was cut off after 20 s";
    EXPECT_EQ (bad.finals, stalledFiles);
    EXPECT_EQ (bad.ok, 0);
    EXPECT_EQ (bad.gaveUp, stalledFiles);
    EXPECT_LE (bad.attempts, limit + parallel) << "attempts made to the stalled host";
    EXPECT_EQ (good.finals, 3);
    EXPECT_EQ (good.ok, 3);
    EXPECT_EQ (log.countContaining ("gave no reply to " + juce::String (limit) + " connections in a row", Tazu::ERR), 1) << log.allText();
    EXPECT_FALSE (log.contains ("secret")) << "no token in the log";
}

TEST (StalledHost, RetriesGoBehindTheTransfersWaitingToStart)
{
    // One file whose first attempts fail: the other files do not wait for its retries.
    TazuService::TestService service { ipv4Only() };
    ASSERT_TRUE (service.ok()) << service.error();
    TempFolder data;
    const auto urls = fileUrlsOf (service, data);
    ASSERT_GE (urls.size(), 4u);

    const auto failingPath = "/" + juce::URL (juce::String (urls[0])).getSubPath (false).trimCharactersAtStart ("/").toStdString();
    TazuService::Fault fault;
    fault.path = failingPath;
    fault.failFirst = 3;
    fault.status = 500;
    service->addFault (fault);

    Tazu::MultiplexedCurl multi (1); // one slot: the order of the attempts is the order of the queue
    multi.maxAttempts = 5;
    std::vector<std::string> order; // "ok <i>" or "retry 0" as they happen
    for (size_t i = 0; i < 4; ++i)
        multi.addTransfer (rawUrl (urls[i]), [&order, i] (Tazu::MultiplexedCurl::Transfer& t)
                           {
            if (t.finished)
                order.push_back ((t.ok ? "ok " : "failed ") + std::to_string (i));
            else if (! t.ok && t.bytesReceived == 0)
                order.push_back ("retry " + std::to_string (i)); });
    multi.run();

    const std::vector<std::string> expected { "retry 0", "ok 1", "ok 2", "ok 3", "retry 0", "retry 0", "ok 0" };
    EXPECT_EQ (order, expected);
}
