/*
 * Runs MultiplexedCurl against a local TazuService::TestService, and against a TestHttpsServer
 * where a fixed status is wanted. SetUp signs in for each test and collects the file URLs with
 * their tokens, by which the tests fetch files from the service. A test then sets the runner's
 * options and hooks, adds transfers and calls run(), which makes the callbacks before it returns,
 * so the checks follow directly without a message loop. Broken or slow replies are provoked with
 * Fault objects given to the service before run().
 */
#include "NetworkTestSupport.h"
#include "TestHttpsServer.h"

#include <MultiplexedCurl.h>
#include <ServerLogin.h>

#include <testing/Http2Server.h>
#include <testing/TestService.h>

#include <gtest/gtest.h>

#include <map>

using namespace TazuTest;
using Tazu::MultiplexedCurl;

namespace
{
// The tests rely on this product having at least five files, one of them above 1000000 bytes.
constexpr int productWithFiles = 110101;

// What one URL's callbacks reported. The two call counters are kept beside the result so that a
// second final call or a surplus retry shows up.
struct Outcome
{
    bool ok = false;
    int status = 0;
    int attempts = 0;
    int finalCalls = 0;
    int retriedCalls = 0;
    int httpVersion = 0;
    std::string body;
    juce::String error;
};

class MultiplexedCurlTest : public ::testing::Test
{
protected:
    TazuService::TestService service { ipv4Only() };
    std::map<std::string, std::string> signedUrls; // url path -> URL with its token, as the file list gives it

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // URLs being there.
        ASSERT_TRUE (service.ok()) << service.error();
        TempFolder data;
        Tazu::ServerLogin login (data.get(), "dorvo", juce::String (service.baseUrl()));
        bool done = false;
        login.loginWithCredentials (service.username(), service.password(), {}, [&] (auto)
                                    { done = true; });
        ASSERT_TRUE (pumpUntil ([&]
                                { return done; }));
        // Reset for the second request; left true, the next wait would end at once with an empty
        // list.
        done = false;
        juce::var list;
        login.serverGet (juce::String (service.baseUrl()) + "/products/urls/3.1.8/windows/" + juce::String (productWithFiles) + "/",
                         [&] (Tazu::DownloadManager::DownloadResult r)
                         {
                             list = juce::JSON::parse (r.data.toString());
                             done = true;
                         });
        ASSERT_TRUE (pumpUntil ([&]
                                { return done; }));
        // A reply without a "urls" object gives a null pointer here; the map then stays empty and
        // the last assertion of SetUp reports it.
        if (auto* urls = list.getProperty ("urls", {}).getDynamicObject())
            for (auto& member : urls->getProperties())
            {
                const auto url = member.value.toString().toStdString();
                // Trimming and then adding the slash gives exactly one in front, and the query is
                // dropped: a URL ending in "/files/1/a?t=x" is stored under "/files/1/a", the form
                // that ListedFile::urlPath has.
                signedUrls["/" + juce::URL (url).getSubPath (false).trimCharactersAtStart ("/").toStdString()] = url;
            }
        ASSERT_FALSE (signedUrls.empty());
    }

    std::vector<TazuService::ListedFile> files() { return service->fileList (productWithFiles); }
    std::string fileUrl (const TazuService::ListedFile& f) { return signedUrls[f.urlPath]; }

    /** Adds a transfer that records its outcome under its URL. */
    static void add (MultiplexedCurl& multi, const std::string& url, std::map<std::string, Outcome>& outcomes)
    {
        multi.addTransfer (rawUrl (url), [&outcomes, url] (MultiplexedCurl::Transfer& t)
                           {
            // An entry appears at the first call; a URL that was never reported reads as the
            // defaults, with ok false and no final call.
            auto& o = outcomes[url];
            if (t.finished)
            {
                ++o.finalCalls;
                o.ok = t.ok;
                o.status = t.statusCode;
                o.attempts = t.attempts;
                o.httpVersion = t.httpVersion;
                o.body.assign (t.data.begin(), t.data.end());
                o.error = t.errorText;
            }
            else if (! t.ok && t.bytesReceived == 0)
            {
                ++o.retriedCalls; // the call that announces a retry
            } });
    }
};
} // namespace

TEST_F (MultiplexedCurlTest, RunsEveryTransferWithinTheParallelLimit)
{
    ASSERT_TRUE (service.ok()) << service.error();
    auto list = files();
    ASSERT_GE (list.size(), 5u);

    MultiplexedCurl multi (2);
    int mostActive = 0;

    std::map<std::string, std::string> bodies;

    for (size_t i = 0; i < 5; ++i)
    {
        const auto url = fileUrl (list[i]);
        multi.addTransfer (rawUrl (url), [&, url] (MultiplexedCurl::Transfer& t)
                           {
            // In a final call the transfer itself is added to the count of active ones: one other
            // plus this one makes 2, which is the limit.
            mostActive = std::max (mostActive, t.owner->getNumActive() + (t.finished ? 1 : 0));
            if (t.finished && t.ok)
                bodies[url].assign (t.data.begin(), t.data.end()); });
    }

    EXPECT_TRUE (multi.run());
    EXPECT_LE (mostActive, 2);
    ASSERT_EQ (bodies.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (bodies[fileUrl (list[i])], service->fileBody (productWithFiles, list[i].name)) << list[i].name;

    // The runner is empty afterwards and takes new transfers.
    std::map<std::string, Outcome> again;
    add (multi, fileUrl (list[0]), again);
    multi.run();
    EXPECT_TRUE (again[fileUrl (list[0])].ok);
}

TEST_F (MultiplexedCurlTest, GiveUpHookEndsA404AfterOneAttempt)
{
    TestHttpsServer server;
    const auto missing = server.localhostUrl() + "/status/404";

    for (bool withHook : { true, false })
    {
        SCOPED_TRACE (withHook);
        LogWatch log;
        MultiplexedCurl multi (4);
        multi.maxAttempts = 3;
        if (withHook)
            multi.shouldGiveUp = [] (int status)
            { return status == 404; };

        std::map<std::string, Outcome> outcomes;
        add (multi, missing, outcomes);
        multi.run();

        auto& o = outcomes[missing];
        EXPECT_EQ (o.finalCalls, 1);
        EXPECT_FALSE (o.ok);
        EXPECT_EQ (o.status, 404);
        EXPECT_EQ (o.error, "HTTP Error 404");
        // Without the hook the three attempts give two retry calls and one final call; with it the
        // first 404 is final. Each failed attempt writes its own log line, the last included.
        EXPECT_EQ (o.attempts, withHook ? 1 : 3);
        EXPECT_EQ (o.retriedCalls, withHook ? 0 : 2);
        EXPECT_EQ (log.countContaining ("Download failed: HTTP 404 " + juce::String (missing)), withHook ? 1 : 3) << log.allText();
    }
}

TEST_F (MultiplexedCurlTest, StatusBelow300IsRetriedWithoutAsking)
{
    TestHttpsServer server;
    MultiplexedCurl multi (2);
    multi.maxAttempts = 2;
    int asked = 0;
    // Answers true so that a question would show twice: asked would rise, and the transfer would
    // stop after one attempt instead of two.
    multi.shouldGiveUp = [&] (int)
    { return ++asked, true; };

    std::map<std::string, Outcome> outcomes;
    const auto url = server.localhostUrl() + "/status/204";
    add (multi, url, outcomes);
    multi.run();
    EXPECT_EQ (outcomes[url].attempts, 2);
    EXPECT_EQ (outcomes[url].status, 204);
    EXPECT_EQ (asked, 0);
}

TEST_F (MultiplexedCurlTest, RetryRestartsTheBody)
{
    auto list = files();
    auto big = *std::max_element (list.begin(), list.end(), [] (auto& a, auto& b)
                                  { return a.size < b.size; });
    TazuService::Fault fault;
    fault.path = big.urlPath;
    fault.body = TazuService::Fault::Body::dropMidBody;
    // One use only: the first request is cut off and the retry gets the whole file.
    fault.times = 1;
    service->addFault (fault);

    LogWatch log;
    MultiplexedCurl multi (2);
    double fastest = 0;
    multi.onDownloadSpeed = [&] (double bytesPerSecond)
    { fastest = std::max (fastest, bytesPerSecond); };
    // Both start at values the checks reject: -1 also means that no retry has been seen yet, and
    // the expected zeros must come from a callback.
    juce::int64 bytesAtRetry = -1;
    size_t dataAtRetry = 1;
    std::string finalBody;
    int attempts = 0;

    multi.addTransfer (rawUrl (fileUrl (big)), [&] (MultiplexedCurl::Transfer& t)
                       {
        if (! t.finished && ! t.ok && bytesAtRetry < 0)
        {
            // The first call after the failed attempt: the body starts again.
            bytesAtRetry = t.bytesReceived;
            dataAtRetry = t.data.size();
        }
        if (t.finished)
        {
            attempts = t.attempts;
            finalBody.assign (t.data.begin(), t.data.end());
        } });
    multi.run();

    EXPECT_EQ (bytesAtRetry, 0);
    EXPECT_EQ (dataAtRetry, 0u);
    // Two requests were made but the count is 1: the attempt that succeeds is not added, whereas
    // three failed ones give 3 in the 404 test.
    EXPECT_EQ (attempts, 1);
    EXPECT_EQ (finalBody, service->fileBody (productWithFiles, big.name));
    EXPECT_EQ (log.countContaining ("Download failed: ("), 1) << log.allText();
    EXPECT_GT (fastest, 0.0);
}

TEST_F (MultiplexedCurlTest, AbortGivesNoFinalCallbacks)
{
    auto list = files();
    TazuService::Fault slow;
    slow.path = "/files/*";
    // Long enough that no file is complete when the second poll asks to stop.
    slow.delayMs = 3000;
    service->addFault (slow);

    MultiplexedCurl multi (3);
    int finalCalls = 0;
    int polls = 0;
    multi.shouldAbort = [&]
    { return ++polls > 1; };
    for (auto& f : list)
        multi.addTransfer (rawUrl (fileUrl (f)), [&] (MultiplexedCurl::Transfer& t)
                           { finalCalls += t.finished ? 1 : 0; });

    EXPECT_TRUE (multi.run());
    EXPECT_EQ (finalCalls, 0);
    // The first poll answers false and the second true; no third follows, so run() stops at the
    // first yes. It still returns true after an abort.
    EXPECT_EQ (polls, 2);
}

TEST_F (MultiplexedCurlTest, UserAgentAndHeadersReachTheServer)
{
    auto list = files();
    MultiplexedCurl multi (2);
    multi.userAgent = "dorvo/3.1.8";
    std::map<std::string, Outcome> outcomes;
    multi.addTransfer (
        rawUrl (fileUrl (list[0])), [] (MultiplexedCurl::Transfer&) {}, "Accept: */*\r\nCookie: a=1");
    multi.run();

    auto seen = service->requestsTo (list[0].urlPath);
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].header ("user-agent"), "dorvo/3.1.8");
    EXPECT_EQ (seen[0].header ("cookie"), "a=1");
}

TEST_F (MultiplexedCurlTest, Http2TransfersShareOneConnection)
{
    if (! TazuService::Http2Server::isAvailable())
        GTEST_SKIP() << "no HTTP/2 server to start: nghttpd (nghttp2-server) is missing, or this is the Windows build, whose processes cannot start the Linux one";

    // Declared before the server so that the folder is removed after the server that reads it has
    // gone.
    TempFolder root;
    ASSERT_TRUE (service->materialise (root.get().getFullPathName().toStdString(), { productWithFiles }));
    TazuService::Http2Server h2 (root.get().getFullPathName().toStdString());
    std::string error;
    ASSERT_TRUE (h2.start (&error)) << error;

    auto list = files();
    MultiplexedCurl multi (8);
    std::map<std::string, Outcome> outcomes;
    for (auto& f : list)
        add (multi, h2.baseUrl() + f.urlPath, outcomes);
    multi.run();

    ASSERT_EQ (outcomes.size(), list.size());
    for (auto& f : list)
    {
        auto& o = outcomes[h2.baseUrl() + f.urlPath];
        EXPECT_TRUE (o.ok) << f.name << " " << o.error;
        // 20 stands for HTTP/2 here; with HTTP/1.1, parallel transfers would need a connection
        // each.
        EXPECT_EQ (o.httpVersion, 20) << f.name;
        EXPECT_EQ (o.body.size(), f.size) << f.name;
    }
    // Up to 8 transfers may run at a time, yet they share one connection as separate streams.
    EXPECT_EQ (multi.getConnectionsOpened(), 1);
}

TEST_F (MultiplexedCurlTest, CallbacksThatTakeTheDataLeaveNoRoomForWholeBodies)
{
    auto list = files();
    const auto largest = *std::max_element (list.begin(), list.end(), [] (auto& a, auto& b)
                                            { return a.size < b.size; });
    ASSERT_GT (largest.size, 1000000u); // many pieces

    for (const bool taking : { false, true })
    {
        MultiplexedCurl multi (2);
        multi.callbacksTakeData = taking;
        std::string body;
        size_t mostRoom = 0;
        bool finished = false;
        for (int round = 0; round < 2; ++round) // the second transfer would meet a kept buffer
        {
            body.clear();
            multi.addTransfer (rawUrl (fileUrl (largest)), [&] (MultiplexedCurl::Transfer& t)
                               {
                // The capacity matters, not the size: clearing the vector leaves its storage
                // reserved, so this shows how much room was set aside.
                mostRoom = std::max (mostRoom, t.data.capacity());
                body.append (t.data.begin(), t.data.end());
                t.data.clear();
                finished = t.finished && t.ok; });
            EXPECT_TRUE (multi.run());
            EXPECT_TRUE (finished);
            EXPECT_EQ (body, service->fileBody (productWithFiles, largest.name));
        }
        // A file of 1000004 bytes would allow less than 250001 bytes of room, so the pieces have
        // to pass through a small buffer.
        if (taking)
            EXPECT_LT (mostRoom, largest.size / 4) << "room for the whole body was reserved";
        else
            EXPECT_GE (mostRoom, largest.size); // a consumer that keeps the body gets room for all of it
    }
}
