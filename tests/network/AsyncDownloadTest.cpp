/*
 * Runs AsyncDownload against a local HTTPS server, a local file and a port without a listener.
 * Most checks go through fetch, which starts a download, pumps messages until the callback has
 * stored its Result and returns it, or returns nothing if no callback came in time. The last test
 * holds a download in the middle of a reply and destroys it there.
 */
#include "NetworkTestSupport.h"
#include "TestHttpsServer.h"

#include <AsyncDownload.h>

#include <gtest/gtest.h>

#include <optional>

using namespace TazuTest;

namespace
{
struct Result
{
    bool ok = false;
    std::string data;
};

std::optional<Result> fetch (const juce::URL& url, int timeoutMs = 5000)
{
    // Declared before the download so that it is destroyed after it: if the wait runs out, the
    // download goes first and its callback has no dead variable to write to.
    std::optional<Result> result;
    std::unique_ptr<Tazu::AsyncDownload> download;
    download = std::make_unique<Tazu::AsyncDownload> (
        url,
        [&] (Tazu::AsyncDownload* d, juce::MemoryBlock data, bool ok)
        {
            // This would fail if the callback ran inside the constructor, because the pointer is
            // not assigned until that returns. The reset comes last, since the callback itself may
            // be destroyed along with the download.
            EXPECT_EQ (d, download.get());
            result = Result { ok, toStd (data) };
            // Deleting it from its callback is allowed.
            download.reset();
        },
        timeoutMs);
    pumpUntil ([&]
               { return result.has_value(); },
               20000);
    return result;
}
} // namespace

TEST (AsyncDownload, ReadsReplyAndRefusesErrorPages)
{
    TestHttpsServer server;
    ASSERT_TRUE (server.ok());

    auto ok = fetch (rawUrl (server.localhostUrl() + "/bytes/300000"), 0);
    ASSERT_TRUE (ok.has_value());
    EXPECT_TRUE (ok->ok);
    EXPECT_EQ (ok->data.size(), 300000u);

    // An error page is never taken as the content.
    for (auto* path : { "/status/404", "/status/500", "/status/403", "/truncated" })
    {
        auto failed = fetch (rawUrl (server.localhostUrl() + path));
        ASSERT_TRUE (failed.has_value()) << path;
        EXPECT_FALSE (failed->ok) << path;
        // The 404 reply does have a body, but a failed download must hand over none of it.
        EXPECT_TRUE (failed->data.empty()) << path;
    }
}

TEST (AsyncDownload, LocalFileAndUnreachableHost)
{
    TempFolder folder;
    auto file = folder / "update.bin";
    file.replaceWithText ("installer bytes");
    auto local = fetch (juce::URL (file));
    ASSERT_TRUE (local.has_value());
    EXPECT_TRUE (local->ok);
    EXPECT_EQ (local->data, "installer bytes");

    int port;
    {
        // The server only lends its port number: it stops at the end of this block, so the later
        // connection is refused.
        TestHttpsServer gone;
        port = gone.port();
    }
    auto unreachable = fetch (rawUrl ("https://localhost:" + std::to_string (port) + "/x"));
    ASSERT_TRUE (unreachable.has_value());
    EXPECT_FALSE (unreachable->ok);
    EXPECT_TRUE (unreachable->data.empty());
}

TEST (AsyncDownload, DestroyingARunningDownloadCallsNothing)
{
    TestHttpsServer server;
    bool called = false;
    auto download = std::make_unique<Tazu::AsyncDownload> (
        rawUrl (server.localhostUrl() + "/stall"),
        [&] (Tazu::AsyncDownload*, juce::MemoryBlock, bool)
        { called = true; },
        5000);
    // Waiting for the stalled reply makes sure that the download is in mid-transfer when it is
    // destroyed, not still waiting to start.
    ASSERT_TRUE (pumpUntil ([&]
                            { return server.stalledReplies() == 1; }))
        << "the download did not reach the server";
    download.reset();
    ASSERT_TRUE (TazuTest::pumpPosted()); // what it posted before it went has arrived
    EXPECT_FALSE (called);
}
