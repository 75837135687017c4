/*
 * Runs six ways of fetching a reply against a local HTTPS server and checks that one byte over the
 * cap makes the read fail, keep nothing and log an error. Each way is wrapped as a function of one
 * signature, so callback-driven, blocking and multiplexed reads go through the same test. The
 * callback-driven ones pump until their result is stored or a timeout passes. A second test
 * requests a reply far above the cap and measures how much the peak memory grows.
 */
#include "NetworkTestSupport.h"
#include "TestHttpsServer.h"

#include <AsyncDownload.h>
#include <DownloadManager.h>
#include <MultiplexedCurl.h>
#include <ReplyLimits.h>
#include <ServerLogin.h>
#include <UrlStreams.h>

#include <gtest/gtest.h>

using namespace TazuTest;

namespace
{
// 262144 bytes, a figure the log check below spells out as text; changing this one means changing
// that string too.
constexpr juce::int64 limit = 256 * 1024;

/** One way of reading a reply whole, with the cap of the test. */
struct Reader
{
    const char* name;
    /** Answers whether the read succeeded and the bytes it kept. */
    std::function<std::pair<bool, juce::int64> (const std::string& url)> read;
};

class ReplyLimitsTest : public ::testing::Test
{
protected:
    TestHttpsServer server;

    std::string url (const std::string& path) const { return server.localhostUrl() + path; }

    // A callback reader that hears nothing answers -1 bytes rather than 0, so a timeout cannot
    // pass for a reply that was refused and emptied.
    static std::vector<Reader> readers()
    {
        return {
            { "DownloadManager", [] (const std::string& u)
              {
                  Tazu::DownloadManager manager (3000, 1000);
                  std::optional<Tazu::DownloadManager::DownloadResult> result;
                  manager.startAsyncDownload (
                      juce::String (u), {}, [&] (Tazu::DownloadManager::DownloadResult r)
                      { result = r; },
                      {},
                      {},
                      limit);
                  pumpUntil ([&]
                             { return result.has_value(); },
                             30000);
                  if (! result.has_value())
                      return std::make_pair (false, (juce::int64) -1);
                  if (! result->ok)
                  {
                      EXPECT_TRUE (result->lastError.startsWith ("Reply too large")) << result->lastError;
                  }
                  // Checked for success and refusal alike: a reply over the cap must not count as
                  // a failure worth retrying.
                  EXPECT_EQ (result->attempts, 1);
                  return std::make_pair (result->ok, (juce::int64) result->data.getSize());
              } },
            { "ServerLogin::serverGet", [] (const std::string& u)
              {
                  TempFolder data;
                  // The request below carries a full URL and so goes to the test server, not to
                  // this address. The folder is declared first so that it outlives the login.
                  Tazu::ServerLogin login (data.get(), "dorvo", "https://127.0.0.1:9");
                  std::optional<Tazu::DownloadManager::DownloadResult> result;
                  login.serverGet (
                      juce::String (u), [&] (Tazu::DownloadManager::DownloadResult r)
                      { result = r; },
                      limit);
                  pumpUntil ([&]
                             { return result.has_value(); },
                             30000);
                  if (! result.has_value())
                      return std::make_pair (false, (juce::int64) -1);
                  if (! result->ok)
                  {
                      // A refused reply must surface in the login's errorMessage with the same
                      // text the result carries.
                      EXPECT_EQ (login.errorMessage, result->lastError.toStdString());
                  }
                  return std::make_pair (result->ok, (juce::int64) result->data.getSize());
              } },
            { "readEntireBinaryStream", [] (const std::string& u)
              {
                  juce::MemoryBlock block;
                  const auto ok = Tazu::readEntireBinaryStream (rawUrl (u), block, false, nullptr, limit);
                  return std::make_pair (ok, (juce::int64) block.getSize());
              } },
            { "readEntireTextStream", [] (const std::string& u)
              {
                  const auto text = Tazu::readEntireTextStream (rawUrl (u), false, limit);
                  // This call has no success flag, so empty text stands for failure; that works
                  // because neither reply asked for is empty. The size is counted in UTF-8 bytes,
                  // as the cap is, not in characters.
                  return std::make_pair (text.isNotEmpty(), (juce::int64) text.getNumBytesAsUTF8());
              } },
            { "AsyncDownload", [] (const std::string& u)
              {
                  std::optional<std::pair<bool, juce::int64>> outcome;
                  Tazu::AsyncDownload download (
                      rawUrl (u), [&] (Tazu::AsyncDownload*, juce::MemoryBlock data, bool ok)
                      { outcome = std::make_pair (ok, (juce::int64) data.getSize()); },
                      5000,
                      limit);
                  pumpUntil ([&]
                             { return outcome.has_value(); },
                             30000);
                  return outcome.value_or (std::make_pair (false, (juce::int64) -1));
              } },
            { "MultiplexedCurl", [] (const std::string& u)
              {
                  Tazu::MultiplexedCurl multi (4);
                  // The cap is a field here rather than an argument, and is set before the
                  // transfer is added.
                  multi.maxReplyBytes = limit;
                  bool ok = false;
                  juce::int64 kept = -1;
                  int attempts = 0;
                  multi.addTransfer (rawUrl (u), [&] (Tazu::MultiplexedCurl::Transfer& t)
                                     {
                                         // Calls for a transfer still in progress are passed over;
                                         // taking them would record a partial size as the outcome.
                                         if (! t.finished)
                                             return;
                                         ok = t.ok;
                                         kept = (juce::int64) t.data.size();
                                         attempts = t.attempts;
                                         if (! ok)
                                         {
                                             EXPECT_TRUE (t.errorText.startsWith ("Reply too large")) << t.errorText;
                                         } });
                  multi.run();
                  EXPECT_LE (attempts, 1); // a reply over its cap is not fetched again
                  return std::make_pair (ok, kept);
              } },
        };
    }
};
} // namespace

TEST_F (ReplyLimitsTest, EveryWholeReaderStopsAtItsCap)
{
    for (const auto& reader : readers())
    {
        // The suffix picks whether the reply announces its length. An announced length could be
        // refused early, while without one the bytes have to be counted as they arrive, so both
        // need covering.
        for (const auto* length : { "/length", "" })
        {
            SCOPED_TRACE (juce::String (reader.name) + (*length != 0 ? " with a length" : " without a length"));

            // The cap is inclusive: 262144 bytes must come through whole, while 262145 must fail.
            const auto fits = reader.read (url ("/stream/" + std::to_string (limit) + length));
            EXPECT_TRUE (fits.first);
            EXPECT_EQ (fits.second, limit);

            // Created after the fitting read, so the error it looks for belongs to the oversized
            // one.
            LogWatch log;
            const auto over = reader.read (url ("/stream/" + std::to_string (limit + 1) + length));
            EXPECT_FALSE (over.first);
            // A reader that merely cut the reply off at 262144 bytes would fail here.
            EXPECT_EQ (over.second, 0);
            EXPECT_TRUE (log.contains ("the reply is larger than 262144 bytes", Tazu::ERR)) << log.allText();
        }
    }
}

TEST_F (ReplyLimitsTest, AHugeReplyTakesNoMoreMemoryThanTheCap)
{
#if TAZU_SANITIZE_ADDRESS
    GTEST_SKIP() << "the address sanitizer keeps freed memory in quarantine, so the peak says nothing here";
#endif
    // 512 MiB without a length: only the cap's worth may ever be held.
    const auto before = peakMemoryBytes();
    Tazu::DownloadManager manager (3000, 1000);
    std::optional<Tazu::DownloadManager::DownloadResult> result;
    manager.startAsyncDownload (
        juce::String (url ("/stream/536870912")), {}, [&] (Tazu::DownloadManager::DownloadResult r)
        { result = r; },
        {},
        {},
        limit);
    // Fatal on a timeout, because the lines after it dereference the optional.
    ASSERT_TRUE (pumpUntil ([&]
                            { return result.has_value(); },
                            60000));
    EXPECT_FALSE (result->ok);
    EXPECT_EQ (result->data.getSize(), 0u);
    // The cast applies before the shift, giving 67108864 bytes: 256 times the cap, which leaves
    // room for buffers, yet an eighth of the reply.
    EXPECT_LT (peakMemoryBytes() - before, (juce::int64) 64 << 20);
}
