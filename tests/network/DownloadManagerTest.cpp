/*
 * Drives a DownloadManager against an HTTPS server on localhost and checks what it reports: ids,
 * success and error text, the order of starts, cancelling, progress and POST data. Apart from the
 * id test, the tests start downloads and then run the message loop with pumpUntil until a
 * completion callback has changed a local variable, because results arrive asynchronously. Those
 * callbacks capture the locals by reference. The server belongs to the fixture and so outlives the
 * managers, which are locals of the test bodies.
 */
#include "NetworkTestSupport.h"
#include "TestEnvironment.h"
#include "TestHttpsServer.h"

#include <DownloadManager.h>

#include <gtest/gtest.h>

#include <vector>

using namespace TazuTest;
using Tazu::DownloadManager;

namespace
{
// Keeps the events in order of arrival. AllDownloadsFinishedComesOnceAndLast lets its completion
// callbacks push their paths into the same vector, so one list shows whether "all" came after
// them.
struct Recorder : public DownloadManager::Listener
{
    void allDownloadsFinished() override { events.push_back ("all"); }
    void downloadProgress (juce::URL, juce::int64, juce::int64, juce::int64) override {}
    std::vector<std::string> events;
};

class DownloadManagerTest : public ::testing::Test
{
protected:
    TestHttpsServer server;
    std::string url (const std::string& path) const { return server.localhostUrl() + path; }
};
} // namespace

TEST_F (DownloadManagerTest, IdsCountUpAndAreNeverReused)
{
    DownloadManager manager (3000, 1000);
    EXPECT_EQ (manager.startAsyncDownload (url ("/stall"), {}, {}), 1);
    EXPECT_EQ (manager.startAsyncDownload (url ("/stall"), {}, {}), 2);
    manager.cancelAllDownloads();
    EXPECT_EQ (manager.getNumDownloads(), 0);
    // The list is empty again here, so an id taken from the number of downloads would be 1.
    // Getting 3 shows that the ids of the cancelled downloads stay used.
    EXPECT_EQ (manager.startAsyncDownload (url ("/bytes/10"), {}, {}), 3);
}

TEST_F (DownloadManagerTest, SuccessOnlyForStatus200WithTheWholeBody)
{
    struct Case
    {
        std::string path;
        bool ok;
        int status;
        std::string body;
        std::string error;
        bool logged;
    };
    // Status 200 alone is not enough: /empty answers 200 without data and fails with "HTTP Error
    // 200". The failures are logged except for 204, which fails silently.
    const Case cases[] = {
        { "/bytes/200000", true, 200, "", "", false },
        { "/chunked/50000", true, 200, "", "", false },
        { "/empty", false, 200, "", "HTTP Error 200", true },
        { "/status/204", false, 204, "", "HTTP Error 204", false },
        { "/status/404", false, 404, "status 404", "HTTP Error 404", true },
        { "/status/500", false, 500, "status 500", "HTTP Error 500", true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        LogWatch log;
        DownloadManager manager (3000, 1000);
        std::optional<DownloadManager::DownloadResult> result;
        manager.startAsyncDownload (url (c.path), {}, [&] (DownloadManager::DownloadResult r)
                                    { result = r; });
        ASSERT_TRUE (pumpUntil ([&]
                                { return result.has_value(); }));

        EXPECT_EQ (result->ok, c.ok);
        EXPECT_EQ (result->httpCode, c.status);
        EXPECT_EQ (result->attempts, 1);
        EXPECT_EQ (result->downloadId, 1);
        EXPECT_EQ (result->lastError, juce::String (c.error));
        if (! c.body.empty())
        {
            EXPECT_EQ (toStd (result->data), c.body);
        }
        EXPECT_EQ (log.countContaining ("Failed to download: "), c.logged ? 1 : 0) << log.allText();
    }
}

TEST_F (DownloadManagerTest, ATruncatedBodyIsAFailure)
{
    LogWatch log;
    DownloadManager manager (3000, 1000);
    std::optional<DownloadManager::DownloadResult> result;
    manager.startAsyncDownload (url ("/truncated"), {}, [&] (DownloadManager::DownloadResult r)
                                { result = r; });
    ASSERT_TRUE (pumpUntil ([&]
                            { return result.has_value(); }));
    EXPECT_FALSE (result->ok);
    EXPECT_EQ (result->httpCode, 200);
    EXPECT_LT (result->data.getSize(), 100000u);
    // 18 is libcurl's CURLE_PARTIAL_FILE: fewer bytes came than the reply had announced. The
    // status was already 200 by then, so it cannot decide success on its own.
    EXPECT_TRUE (result->lastError.contains ("[18]")) << result->lastError;
    EXPECT_EQ (log.countContaining ("Failed to download: "), 1);
}

TEST_F (DownloadManagerTest, ConnectionFailureReportsLibcurlsError)
{
    // A server that has just been shut down leaves a port on which nothing listens, so the
    // connection is refused and no status ever arrives.
    int port;
    {
        TestHttpsServer gone;
        port = gone.port();
    }
    DownloadManager manager (3000, 1000);
    std::optional<DownloadManager::DownloadResult> result;
    manager.startAsyncDownload ("https://localhost:" + juce::String (port) + "/x", {}, [&] (DownloadManager::DownloadResult r)
                                { result = r; });
    ASSERT_TRUE (pumpUntil ([&]
                            { return result.has_value(); }));
    EXPECT_FALSE (result->ok);
    EXPECT_EQ (result->httpCode, 0);
    EXPECT_TRUE (result->lastError.contains ("[7]")) << result->lastError;
}

TEST_F (DownloadManagerTest, ParallelLimitStartsRequestsInOrder)
{
    DownloadManager manager (3000, 1000);
    manager.setConcurrentDownloadLimit (1);
    std::vector<int> completed;
    std::vector<int> runningAtCompletion;

    for (int i = 0; i < 3; ++i)
        manager.startAsyncDownload (url ("/bytes/1000"), {}, [&] (DownloadManager::DownloadResult r)
                                    {
            completed.push_back (r.downloadId);
            runningAtCompletion.push_back (manager.getNumRunningDownloads()); });

    EXPECT_EQ (manager.getNumRunningDownloads(), 1);
    ASSERT_TRUE (pumpUntil ([&]
                            { return completed.size() == 3; }));
    EXPECT_EQ (completed, (std::vector<int> { 1, 2, 3 }));
    // The count is read inside the completion callback. At the third one no request is left
    // waiting, so the 1 must be the download whose callback is running: it is still counted at
    // that moment.
    EXPECT_EQ (runningAtCompletion, (std::vector<int> { 1, 1, 1 }));
}

TEST_F (DownloadManagerTest, CancelCallsNoCallbackAndReleasesStalledRequests)
{
    // Declared before the inner block because the manager is given a pointer to it. The block's
    // end destroys the manager first, and the last checks look at what happens after that.
    Recorder recorder;
    bool called = false;
    {
        DownloadManager manager (3000, 1000);
        manager.addListener (&recorder);
        // One at a time: the second request waits behind the stalled one, so the cancel
        // meets one running and one waiting request (run side by side, the second could end
        // and call back before the stalled one reached the server).
        manager.setConcurrentDownloadLimit (1);
        manager.startAsyncDownload (url ("/stall"), {}, [&] (DownloadManager::DownloadResult)
                                    { called = true; });
        manager.startAsyncDownload (url ("/bytes/10"), {}, [&] (DownloadManager::DownloadResult)
                                    { called = true; });
        ASSERT_TRUE (pumpUntil ([&]
                                { return server.stalledReplies() == 1; }))
            << "the stalled request did not reach the server";
        manager.cancelAllDownloads();
        // A download started after the cancel ends after anything the cancelled ones sent:
        // then the one "all finished" is its own.
        bool later = false;
        manager.startAsyncDownload (url ("/bytes/10"), {}, [&] (DownloadManager::DownloadResult)
                                    { later = true; });
        ASSERT_TRUE (pumpUntil ([&]
                                { return later && ! recorder.events.empty(); }))
            << "the later download did not end";
        ASSERT_TRUE (pumpPosted());
        EXPECT_FALSE (called);
        // Two batches were started, but only the later one ends by itself; the cancelled one adds
        // no entry.
        EXPECT_EQ (recorder.events, std::vector<std::string> { "all" });

        // Destroying the manager with a stalled request returns once the transfer is cancelled.
        manager.startAsyncDownload (url ("/stall"), {}, [&] (DownloadManager::DownloadResult)
                                    { called = true; });
        // Gives the request time to reach the server, so the destructor at the end of this block
        // meets a running transfer.
        juce::Thread::sleep (200);
    }
    // A callback message left behind by the destroyed manager would be delivered here and set
    // called.
    pump (200);
    EXPECT_FALSE (called);
}

TEST_F (DownloadManagerTest, AllDownloadsFinishedComesOnceAndLast)
{
    Recorder recorder;
    DownloadManager manager (3000, 1000);
    manager.addListener (&recorder);
    // Adding the same listener twice must not make it hear the event twice; the count of "all"
    // below checks this.
    manager.addListener (&recorder);

    for (auto* path : { "/bytes/100", "/status/404", "/bytes/5000" })
        manager.startAsyncDownload (url (path), {}, [&, path] (DownloadManager::DownloadResult)
                                    { recorder.events.push_back (path); });

    // Three completions and one "all" make 4. The further pump then gives a surplus event the time
    // to appear.
    ASSERT_TRUE (pumpUntil ([&]
                            { return recorder.events.size() == 4; }));
    pump (100);
    ASSERT_EQ (recorder.events.size(), 4u);
    EXPECT_EQ (recorder.events.back(), "all");
    EXPECT_EQ (std::count (recorder.events.begin(), recorder.events.end(), "all"), 1);
}

TEST_F (DownloadManagerTest, CancelFromACompletionEndsThatRequestsHandling)
{
    Recorder recorder;
    DownloadManager manager (3000, 1000);
    manager.addListener (&recorder);
    int calls = 0;
    manager.startAsyncDownload (url ("/bytes/10"), {}, [&] (DownloadManager::DownloadResult)
                                {
        ++calls;
        // Cancelling from inside the callback also removes the download that is being reported.
        // Its handling stops there: the number of downloads falls to 0 and the listener gets no
        // "all".
        manager.cancelAllDownloads(); });
    ASSERT_TRUE (pumpUntil ([&]
                            { return calls == 1; }));
    pump (200);
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (manager.getNumDownloads(), 0);
}

TEST_F (DownloadManagerTest, ProgressOfUnknownLengthUsesTheLargestTotal)
{
    DownloadManager manager (3000, 1000);
    std::vector<std::pair<juce::int64, juce::int64>> reports;
    bool done = false;
    manager.startAsyncDownload (
        url ("/chunked/400000"), {}, [&] (DownloadManager::DownloadResult r)
        { done = r.ok; },
        [&] (juce::int64 downloaded, juce::int64 total, juce::int64)
        { reports.emplace_back (downloaded, total); });
    ASSERT_TRUE (pumpUntil ([&]
                            { return done; }));
    ASSERT_FALSE (reports.empty());
    EXPECT_EQ (reports.back().first, 400000);
    // A chunked reply carries no length in advance. Reporting the largest int64 keeps downloaded
    // at or below total, where 0 or -1 would upset a comparison or a percentage.
    EXPECT_EQ (reports.back().second, std::numeric_limits<juce::int64>::max());
}

TEST_F (DownloadManagerTest, PostDataMakesAPost)
{
    DownloadManager manager (3000, 1000);
    std::optional<DownloadManager::DownloadResult> result;
    manager.startAsyncDownload (url ("/echo"), "a=1&b=%20", [&] (DownloadManager::DownloadResult r)
                                { result = r; });
    ASSERT_TRUE (pumpUntil ([&]
                            { return result.has_value(); }));
    EXPECT_TRUE (result->ok);
    // The "%20" must come back as three characters: neither decoded to a space nor encoded again
    // to "%2520".
    EXPECT_EQ (toStd (result->data), "a=1&b=%20");
}
