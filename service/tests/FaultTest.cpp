/*
 * Starts a test service for each test, plants a fault in it and checks what an HTTPS client then
 * sees: error statuses, broken or slow bodies, late replies, or a transfer cut by a stop. The
 * fixture signs in and picks one file; its path selects what a fault hits, while its size and
 * CRC-32C judge the bodies that arrive. Most tests add a fault through svc and call fetch on url.
 * A few drive libcurl handles themselves, where connection reuse or many transfers at once matter.
 * A fault has to be added before the request it should hit.
 */
#include "HttpsClient.h"
#include "lib/Crc32c.h"
#include "testing/TestService.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

using namespace ServiceTest;
using TazuService::Fault;
using TazuService::TestService;

namespace
{
class FaultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs against a service that did not start.
        ASSERT_TRUE (svc.ok()) << svc.error();
        cookie = signIn (svc.baseUrl(), svc.username(), svc.password());
        RequestOptions o;
        o.headers = { cookie };
        auto list = nlohmann::json::parse (fetch (svc.baseUrl() + "/products/urls/3.1.8/windows/110101/", o).body);
        // The largest file of the list, so that half of it is a real part of a body.
        for (auto& f : list["files"])
            if (f["SIZE"].get<uint64_t>() > size)
            {
                // Only a strictly larger entry replaces the choice, so the first of equally large
                // files wins and an empty file is never chosen.
                size = f["SIZE"];
                crc = f["CRC32C"];
                name = f["NAME"];
                // The urls object is keyed by the CRC as decimal text: a CRC of 255 is looked up
                // as "255", not as "ff".
                url = list["urls"][std::to_string (crc)];
            }
        path = svc->fileUrlPath (110101, name);
        ASSERT_FALSE (path.empty());
        // Shows that url is this path followed by a query, so a fault set on path is aimed at the
        // file that fetch (url) asks for.
        ASSERT_NE (url.find (path + "?"), std::string::npos);
    }

    // The dot reaches the wrapper (readiness, address, credentials), the arrow the service it
    // holds (faults, request log, stop).
    TestService svc;
    std::string cookie, url, path, name;
    uint64_t size = 0;
    uint32_t crc = 0;
};

uint32_t crcOf (const std::string& s) { return TazuService::crc32c (s.data(), s.size()); }
} // namespace

TEST_F (FaultTest, StatusFaultsAnswerWithTheStatus)
{
    for (int status : { 403, 404, 500 })
    {
        SCOPED_TRACE (status);
        Fault f;
        f.path = path;
        f.status = status;
        // One use spends the fault, so the next status can be added without clearFaults.
        f.times = 1;
        svc->addFault (f);
        EXPECT_EQ (fetch (url).status, status);
        auto after = fetch (url);
        EXPECT_EQ (after.status, 200) << "a fault with times = 1 applies once";
        EXPECT_EQ (crcOf (after.body), crc);
    }
    // Three statuses with two fetches each leave six entries in request order. Index 0 is the
    // faulted 403 and index 1 the plain fetch after it, whose fault name is empty. The requests of
    // SetUp went to other paths and are not counted.
    auto logged = svc->requestsTo (path);
    ASSERT_EQ (logged.size(), 6u);
    EXPECT_EQ (logged[0].fault, "status");
    EXPECT_EQ (logged[0].status, 403);
    EXPECT_EQ (logged[1].fault, "");
}

TEST_F (FaultTest, BodyFaultsBreakTheBodyAsNamed)
{
    struct Case
    {
        Fault::Body body;
        CURLcode code;
        bool fullSize;
        bool crcMatches;
    };
    // Only dropMidBody is an error to libcurl. A truncated body arrives as a complete reply of
    // half the size, and wrongCrc keeps the size but changes the content, so a client finds these
    // two only by comparing size or CRC.
    const std::vector<Case> cases {
        { Fault::Body::dropMidBody, CURLE_PARTIAL_FILE, false, false },
        { Fault::Body::truncated, CURLE_OK, false, false },
        { Fault::Body::wrongCrc, CURLE_OK, true, false },
        { Fault::Body::normal, CURLE_OK, true, true },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE ((int) c.body);
        // These faults set no times, so the one from the previous round is removed before the next
        // is added for the same path.
        svc->clearFaults();
        Fault f;
        f.path = path;
        f.body = c.body;
        svc->addFault (f);
        auto r = fetch (url);
        EXPECT_EQ (r.code, c.code) << r.error;
        EXPECT_EQ (r.body.size() == size, c.fullSize) << r.body.size() << " of " << size;
        EXPECT_EQ (crcOf (r.body) == crc, c.crcMatches);
        if (c.body == Fault::Body::truncated)
        {
            EXPECT_EQ (r.status, 200);
            // Integer division: a file of 1001 bytes arrives as 500.
            EXPECT_EQ (r.body.size(), size / 2);
        }
        if (c.body == Fault::Body::dropMidBody)
        {
            EXPECT_LT (r.body.size(), size);
        }
    }
}

TEST_F (FaultTest, FirstTriesFailThenTheFileComes)
{
    Fault f;
    f.path = "/files/110101/*";
    // The count is kept per file, not per fault: with 2, a file's first and second request fail
    // and its third succeeds. No status is set, and the failing tries answer 500.
    f.failFirst = 2;
    svc->addFault (f);
    EXPECT_EQ (fetch (url).status, 500);
    EXPECT_EQ (fetch (url).status, 500);
    auto third = fetch (url);
    EXPECT_EQ (third.status, 200);
    EXPECT_EQ (crcOf (third.body), crc);

    // Every file of the product fails its own first tries.
    RequestOptions o;
    o.headers = { cookie };
    auto list = nlohmann::json::parse (fetch (svc.baseUrl() + "/products/urls/3.1.8/windows/110101/", o).body);
    // Ends as the last listed URL that differs from url. It stays empty when the product has a
    // single file, which the assertion below catches.
    std::string other;
    for (auto& [key, value] : list["urls"].items())
        if (value != url)
            other = value;
    ASSERT_FALSE (other.empty());
    EXPECT_EQ (fetch (other).status, 500);
    EXPECT_EQ (fetch (other).status, 500);
    EXPECT_EQ (fetch (other).status, 200);
}

TEST_F (FaultTest, RouteFaultsHitTheirRouteOnly)
{
    Fault f;
    // The query takes no part in the match: the request below adds ?includeExpired=1 and still
    // gets the 500.
    f.path = "/products/owned/";
    f.status = 500;
    svc->addFault (f);
    RequestOptions o;
    o.headers = { cookie };
    EXPECT_EQ (fetch (svc.baseUrl() + "/products/owned/?includeExpired=1", o).status, 500);
    EXPECT_EQ (fetch (svc.baseUrl() + "/products/list/windows/110101.json", o).status, 200);
}

TEST_F (FaultTest, AFaultedPostLeavesTheNextRequestOnTheConnectionIntact)
{
    Fault f;
    f.path = "/login/dorvo/";
    f.status = 500;
    f.times = 1;
    svc->addFault (f);
    // One handle, so the second request may reuse the first one's connection.
    CURL* h = curl_easy_init();
    auto ca = TestService::caFile();
    auto login = svc.baseUrl() + "/login/dorvo/";
    // The padding makes the form longer than 4000 bytes. If the faulted reply left them unread,
    // the next request on the same connection would be parsed starting with those leftovers.
    std::string body (4000, 'x'), reply;
    body = "os=win&username=" + urlEncode (svc.username()) + "&password=" + urlEncode (svc.password()) + "&pad=" + body;
    curl_easy_setopt (h, CURLOPT_URL, login.c_str());
    curl_easy_setopt (h, CURLOPT_CAINFO, ca.c_str());
    // libcurl keeps this pointer and does not copy the text, so body must stay alive and unchanged
    // until the second perform is done.
    curl_easy_setopt (h, CURLOPT_POSTFIELDS, body.c_str());
    // The unary plus turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt needs. Returning anything but s * n would abort the transfer.
    curl_easy_setopt (
        h, CURLOPT_WRITEFUNCTION, +[] (char* d, size_t s, size_t n, void* u)
                                  { static_cast<std::string*> (u)->append (d, s * n); return s * n; });
    curl_easy_setopt (h, CURLOPT_WRITEDATA, &reply);
    long status = 0;
    curl_easy_perform (h);
    curl_easy_getinfo (h, CURLINFO_RESPONSE_CODE, &status);
    EXPECT_EQ (status, 500);
    // The callback only appends, so without this the second reply would follow the text of the
    // first and not parse as JSON.
    reply.clear();
    EXPECT_EQ (curl_easy_perform (h), CURLE_OK);
    curl_easy_getinfo (h, CURLINFO_RESPONSE_CODE, &status);
    EXPECT_EQ (status, 200);
    EXPECT_EQ (nlohmann::json::parse (reply, nullptr, false)["status"], "success");
    curl_easy_cleanup (h);
}

TEST_F (FaultTest, DelayHoldsTheReplyBack)
{
    Fault f;
    f.path = path;
    f.delayMs = 400;
    svc->addFault (f);
    const auto start = std::chrono::steady_clock::now();
    auto r = fetch (url);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ (r.status, 200);
    EXPECT_GE (waited, std::chrono::milliseconds (400));
    // A client time-out shorter than the delay gives up.
    RequestOptions shortWait;
    // 150 ms is shorter than the 400 ms delay. The fault has no times limit, so it still holds
    // back this second fetch.
    shortWait.timeoutMs = 150;
    EXPECT_EQ (fetch (url, shortWait).code, CURLE_OPERATION_TIMEDOUT);
}

TEST_F (FaultTest, TrickleFallsBelowTheLowSpeedLimit)
{
    Fault f;
    f.path = path;
    f.body = Fault::Body::trickle;
    f.trickleBytesPerSecond = 20;
    svc->addFault (f);
    RequestOptions o;
    // libcurl gives up once the speed stays below 100 bytes per second for 2 seconds. At 20 bytes
    // per second roughly 40 bytes arrive by then; the bounds of 0 and 200 leave room for timing
    // while proving that the body had started.
    o.lowSpeedLimit = 100;
    o.lowSpeedTime = 2;
    auto r = fetch (url, o);
    EXPECT_EQ (r.code, CURLE_OPERATION_TIMEDOUT) << r.error;
    EXPECT_GT (r.body.size(), 0u);
    EXPECT_LT (r.body.size(), 200u);
}

TEST_F (FaultTest, StopEndsTricklingTransfersAtOnce)
{
    Fault f;
    f.path = path;
    f.body = Fault::Body::trickle;
    svc->addFault (f);
    Reply reply;
    // fetch blocks, so it gets its own thread while this one watches the log and stops the
    // service. reply is read only after the join and needs no lock.
    std::thread client ([this, &reply]
                        {
                            RequestOptions o;
                            o.timeoutMs = 60000; // ends it only when the stop does not
                            reply = fetch (url, o); });
    // Stopped once the request has reached the trickle.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    // A log entry with a fault name shows that the request was matched. Polling for it, for at
    // most 10 seconds, avoids guessing a fixed sleep.
    const auto trickling = [&]
    {
        for (const auto& r : svc->requestsTo (path))
            if (! r.fault.empty())
                return true;
        return false;
    };
    while (! trickling() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    ASSERT_TRUE (trickling()) << "the request never reached the trickle";
    // Stop comes before join, because the stop is what should end the transfer that join waits
    // for.
    svc->stop();
    client.join();
    EXPECT_FALSE (svc->isRunning());
    // The service ended the transfer: a broken body, not the client's time-out.
    EXPECT_NE (reply.code, CURLE_OK);
    EXPECT_NE (reply.code, CURLE_OPERATION_TIMEDOUT) << reply.error;
    EXPECT_LT (reply.body.size(), size);
}

TEST_F (FaultTest, HundredParallelConnections)
{
    CURLM* multi = curl_multi_init();
    std::vector<CURL*> handles;
    // Sized once and never grown: each handle keeps a pointer to its own string, and a
    // reallocation would leave those pointers dangling.
    std::vector<std::string> bodies (100);
    auto ca = TestService::caFile();
    for (int i = 0; i < 100; ++i)
    {
        CURL* h = curl_easy_init();
        curl_easy_setopt (h, CURLOPT_URL, url.c_str());
        curl_easy_setopt (h, CURLOPT_CAINFO, ca.c_str());
        // Together with FORBID_REUSE this keeps a transfer from taking over another's connection,
        // so 100 transfers mean 100 connections.
        curl_easy_setopt (h, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt (h, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt (
            h, CURLOPT_WRITEFUNCTION, +[] (char* d, size_t s, size_t n, void* u)
                                      { static_cast<std::string*> (u)->append (d, s * n); return s * n; });
        curl_easy_setopt (h, CURLOPT_WRITEDATA, &bodies[(size_t) i]);
        curl_multi_add_handle (multi, h);
        handles.push_back (h);
    }
    curl_multi_setopt (multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, 0L);
    int running = 0, maxRunning = 0;
    do
    {
        curl_multi_perform (multi, &running);
        maxRunning = std::max (maxRunning, running);
        // Sleeps until a socket is ready or 100 ms have passed, so the loop does not spin.
        curl_multi_poll (multi, nullptr, 0, 100, nullptr);
    } while (running > 0);
    int ok = 0;
    CURLMsg* msg;
    int left = 0;
    // Each comparison adds 0 or 1. The messages are read before the handles are removed, since
    // removing a handle invalidates its message.
    while ((msg = curl_multi_info_read (multi, &left)) != nullptr)
        ok += msg->msg == CURLMSG_DONE && msg->data.result == CURLE_OK;
    for (auto* h : handles)
    {
        curl_multi_remove_handle (multi, h);
        curl_easy_cleanup (h);
    }
    curl_multi_cleanup (multi);
    EXPECT_EQ (ok, 100);
    EXPECT_EQ (maxRunning, 100);
    for (auto& b : bodies)
        EXPECT_EQ (crcOf (b), crc);
}

TEST_F (FaultTest, StopDoesNotWaitForIdleKeepAliveConnections)
{
    // A client that keeps its connection open (as curl's connection cache does).
    CURL* h = curl_easy_init();
    auto ca = TestService::caFile();
    auto update = svc.baseUrl() + "/update/3.1.8/";
    curl_easy_setopt (h, CURLOPT_URL, update.c_str());
    curl_easy_setopt (h, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt (
        h, CURLOPT_WRITEFUNCTION, +[] (char*, size_t s, size_t n, void*)
                                  { return s * n; });
    // The handle keeps its connection open after the transfer, so stop meets an idle client.
    // Cleaning up h before the stop would close it and leave nothing to test.
    ASSERT_EQ (curl_easy_perform (h), CURLE_OK);
    const auto start = std::chrono::steady_clock::now();
    svc->stop();
    // The server keeps idle connections for 10 s; stopping must not wait for that.
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (5));
    curl_easy_cleanup (h);
}
