/*
 * Exercises CurlInputStream and the helpers built on it against a local HTTPS server that each
 * fixture test starts anew. A stream is configured through its "with" methods first, then
 * connected, after which status, headers and body can be read; some calls connect by themselves.
 * The tests cover uploads, redirects, refused addresses and certificates, cancelling from another
 * thread and the life of libcurl's shared state. The last group checks small rules, some of them
 * as plain functions without a connection.
 */
#include "NetworkTestSupport.h"
#include "TestHttpsServer.h"

#include <CurlInputStream.h>
#include <CurlManager.h>
#include <CurlSetup.h>
#include <UrlStreams.h>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <limits>
#include <thread>

using namespace TazuTest;

namespace
{
class CurlInputStreamTest : public ::testing::Test
{
protected:
    TestHttpsServer server;
    std::string url (const std::string& path) const { return server.localhostUrl() + path; }
};

std::string readAll (juce::InputStream& in)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeFromInputStream (in, -1);
    // Trims the block to what was written; until then it may be larger, as the output stream grows
    // it in advance.
    out.flush();
    return toStd (block);
}
} // namespace

TEST_F (CurlInputStreamTest, FormPostIsEchoedByteExact)
{
    ASSERT_TRUE (server.ok());

    // Parameters are form-encoded into the body, followed by the URL's own POST data.
    juce::MemoryBlock binary;
    // A zero byte, a line break, a byte above 127 and "&" would each be damaged if the body were
    // handled as text or encoded again.
    const char raw[] = { 'x', 0, '\r', '\n', (char) 0xff, '&' };
    binary.append (raw, sizeof (raw));

    auto u = juce::URL (juce::String (url ("/echo")))
                 .withParameter ("name", "a b+c")
                 .withParameter ("pass", "p&q=r")
                 .withParameter ("flag", "")
                 .withPOSTData (binary);

    int status = 0;
    juce::StringPairArray headers;
    auto stream = Tazu::createInputStream (u, true, nullptr, nullptr, {}, 0, &headers, &status, 5, {});
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (status, 200);

    // The raw data follows the last parameter directly, without "&" between them. The length is
    // passed because the data contains a zero byte.
    const std::string expected = std::string ("name=a%20b%2Bc&pass=p%26q%3Dr&flag") + std::string (raw, sizeof (raw));
    EXPECT_EQ (readAll (*stream), expected);
    // The echo address returns the request's own type and method as reply headers, so these lines
    // check what was sent. The form type is the default for a POST with no type of its own.
    EXPECT_EQ (headers["x-request-content-type"], "application/x-www-form-urlencoded");
    EXPECT_EQ (headers["X-Request-Method"], "POST");
}

TEST_F (CurlInputStreamTest, OwnContentTypeAndCommandAreKept)
{
    auto u = rawUrl (url ("/echo")).withPOSTData (juce::String ("{\"a\":1}"));
    Tazu::CurlInputStream stream (u, true);
    // Both settings must come before connect, which sends the request. The given type takes the
    // place of the form default, and PUT still carries the body.
    stream.withExtraHeaders ("Content-Type: application/json").withCustomRequestCommand ("PUT");
    ASSERT_TRUE (stream.connect (nullptr));
    EXPECT_EQ (stream.getResponseHeaders()["x-request-method"], "PUT");
    EXPECT_EQ (readAll (stream), "{\"a\":1}");
}

TEST_F (CurlInputStreamTest, RedirectedPostRewindsItsBody)
{
    // A 307 reply asks for the same method and body at the new address, so libcurl must go back to
    // the start of data it has already sent.
    juce::MemoryBlock body;
    for (int i = 0; i < 300000; ++i)
        body.append (&"0123456789abcdef"[i % 16], 1);

    Tazu::CurlInputStream stream (rawUrl (url ("/redirect307")).withPOSTData (body), true);
    stream.withExtraHeaders ("Content-Type: application/octet-stream");
    ASSERT_TRUE (stream.connect (nullptr));
    EXPECT_EQ (stream.getStatusCode(), 200);
    // Compared inside EXPECT_TRUE so that a failure does not print 300000 bytes.
    EXPECT_TRUE (readAll (stream) == toStd (body));
}

TEST_F (CurlInputStreamTest, SendProgressReportsAndCanAbort)
{
    struct Progress : Tazu::CurlInputStream::Listener
    {
        bool postDataSendProgress (Tazu::CurlInputStream&, int sent, int total) override
        {
            calls.emplace_back (sent, total);
            // Returning false stops the transfer.
            return keepGoing;
        }
        std::vector<std::pair<int, int>> calls;
        bool keepGoing = true;
    };

    // Large enough that sending should take more than one step, so that an abort on the first
    // report comes before the end.
    juce::MemoryBlock body (2 * 1024 * 1024, true);
    for (bool keepGoing : { true, false })
    {
        Progress progress;
        progress.keepGoing = keepGoing;
        Tazu::CurlInputStream stream (rawUrl (url ("/echo")).withPOSTData (body), true);
        stream.withExtraHeaders ("Content-Type: application/octet-stream");
        const bool connected = stream.connect (&progress);
        ASSERT_FALSE (progress.calls.empty());
        EXPECT_EQ (progress.calls.front().second, (int) body.getSize());
        if (keepGoing)
        {
            EXPECT_TRUE (connected);
            EXPECT_EQ (progress.calls.back().first, (int) body.getSize());
            EXPECT_EQ (readAll (stream).size(), body.getSize());
        }
        else
        {
            EXPECT_FALSE (connected);
            // After the refusal the listener is not called again, and the stream counts as
            // exhausted instead of waiting for a reply.
            EXPECT_EQ (progress.calls.size(), 1u);
            EXPECT_TRUE (stream.isExhausted());
        }
    }
}

TEST_F (CurlInputStreamTest, GzipArrivesDecodedWithUnknownLength)
{
    Tazu::CurlInputStream stream (rawUrl (url ("/gzip")), false);
    ASSERT_TRUE (stream.connect (nullptr));
    EXPECT_EQ (stream.getStatusCode(), 200);
    // A length sent by the server would be that of the compressed data, which does not fit the
    // decoded bytes that a reader gets, so the length is reported as unknown.
    EXPECT_EQ (stream.getTotalLength(), -1);
    const auto text = readAll (stream);
    EXPECT_EQ (text.size(), TestHttpsServer::gzipText().size());
    EXPECT_TRUE (text == TestHttpsServer::gzipText());
    EXPECT_TRUE (stream.isExhausted());
}

TEST_F (CurlInputStreamTest, KnownLengthIsReported)
{
    Tazu::CurlInputStream stream (rawUrl (url ("/bytes/70000")), false);
    // No connect before this: asking for the length makes the connection itself.
    EXPECT_EQ (stream.getTotalLength(), 70000);
    EXPECT_EQ (readAll (stream).size(), 70000u);
}

TEST_F (CurlInputStreamTest, OnlyTheFinalResponseHeadersSurviveRedirects)
{
    Tazu::CurlInputStream stream (rawUrl (url ("/redirect")), false);
    ASSERT_TRUE (stream.connect (nullptr));
    auto headers = stream.getResponseHeaders();
    EXPECT_EQ (stream.getStatusCode(), 200);
    EXPECT_EQ (headers["x-final"], "yes");
    // Headers from the replies on the way must be dropped, or a caller would take a cookie or
    // header from a redirect as part of the final reply.
    EXPECT_FALSE (headers.containsKey ("X-First-Hop"));
    EXPECT_FALSE (headers.containsKey ("X-Second-Hop"));
    EXPECT_FALSE (headers.containsKey ("Set-Cookie"));
    EXPECT_EQ (readAll (stream), "final");
}

TEST_F (CurlInputStreamTest, NoRedirectsWhenNoneAllowed)
{
    Tazu::CurlInputStream stream (rawUrl (url ("/redirect")), false);
    stream.withNumRedirectsToFollow (0);
    stream.connect (nullptr);
    // The redirect itself becomes the result, with its own status.
    EXPECT_EQ (stream.getStatusCode(), 302);
}

TEST_F (CurlInputStreamTest, RepeatedHeadersAreJoinedAndFoundInAnyCase)
{
    Tazu::CurlInputStream stream (rawUrl (url ("/dup")), false);
    ASSERT_TRUE (stream.connect (nullptr));
    // Values are joined by a bare comma, in the order received.
    EXPECT_EQ (stream.getResponseHeaders()["x-dup"], "a,b");
    EXPECT_EQ (stream.getResponseHeaders()["X-DUP"], "a,b");
}

TEST_F (CurlInputStreamTest, UnknownCertificateAuthorityFails)
{
    // Has to be set before the stream connects, and lasts until the end of the test.
    ScopedEnv ca ("TAZU_CA_FILE", TAZU_OTHER_CA_FILE);
    Tazu::CurlInputStream stream (rawUrl (url ("/bytes/10")), false);
    EXPECT_FALSE (stream.connect (nullptr));
    EXPECT_TRUE (stream.isExhausted());
    EXPECT_EQ (stream.getStatusCode(), 0);
    // 60 is libcurl's code for a peer certificate that could not be verified. The status stays 0
    // because no HTTP reply was ever received.
    EXPECT_TRUE (stream.getErrorText().contains ("[60]")) << "certificate problem expected";
}

TEST_F (CurlInputStreamTest, WrongHostNameFails)
{
    // The certificate names localhost, 127.0.0.1 and ::1, not 127.0.0.2.
    TestHttpsServer other ("127.0.0.2");
    ASSERT_TRUE (other.ok());
    Tazu::CurlInputStream stream (rawUrl (other.baseUrl() + "/bytes/10"), false);
    EXPECT_FALSE (stream.connect (nullptr));
    EXPECT_TRUE (Tazu::readEntireTextStream (rawUrl (other.baseUrl() + "/bytes/10"), false).isEmpty());
    // The counterpart: the same path under a name that the certificate covers does give text, so
    // the failures above come from the name.
    EXPECT_TRUE (Tazu::readEntireTextStream (rawUrl (url ("/bytes/10")), false).isNotEmpty());
}

TEST_F (CurlInputStreamTest, OnlyHttpsIsAllowed)
{
    TempFolder folder;
    auto file = folder / "secret.txt";
    file.replaceWithText ("secret");

    for (auto* u : { "file://", "ftp://127.0.0.1/", "gopher://127.0.0.1/", "http://127.0.0.1:1/x" })
    {
        // The file address gets the path of an existing, readable file, so the refusal cannot be
        // mistaken for a missing one.
        const auto text = juce::String (u) + (juce::String (u) == "file://" ? file.getFullPathName() : juce::String());
        Tazu::CurlInputStream stream (rawUrl (text.toStdString()), false);
        EXPECT_FALSE (stream.connect (nullptr)) << u;
        EXPECT_EQ (stream.readEntireStreamAsString(), "") << u;
        EXPECT_TRUE (stream.getErrorText().startsWith ("Address refused (not https): ")) << u;
    }
}

TEST (CurlInputStreamShares, AStreamHoldsLibcurlsGlobalStateWhileItLives)
{
    // libcurl's global end must never come while a handle lives: on Windows it also ends
    // Winsock's, and a stream that was the only user could no longer connect.
    const auto held = []
    {
        // The temporary share is released at the end of this statement, so the weak pointer
        // survives only if somebody else holds the manager.
        const std::weak_ptr<Tazu::CurlManager> share = Tazu::CurlManager::getInstance(); // let go at once
        return ! share.expired();
    };
    ASSERT_FALSE (held()) << "another share is held in this process: the case shows nothing";
    {
        Tazu::CurlInputStream stream (rawUrl ("https://127.0.0.1:1/"), false);
        EXPECT_TRUE (held());
        stream.connect (nullptr);
        // A failed connection must not let go of the share; only the end of the stream does.
        EXPECT_TRUE (held());
    }
    EXPECT_FALSE (held());
}

TEST_F (CurlInputStreamTest, StalledReadIsReleasedFromAnotherThread)
{
    Tazu::CurlInputStream stream (rawUrl (url ("/stall")), false);
    // Returns once the headers are in, although the body has stalled, so the wait happens in read.
    ASSERT_TRUE (stream.connect (nullptr));

    auto reader = std::async (std::launch::async, [&stream]
                              {
        char buffer[64];
        return stream.read (buffer, sizeof (buffer)); });

    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    // A wait of zero only asks for the state: the reader must still be blocked before cancel can
    // show anything.
    EXPECT_EQ (reader.wait_for (std::chrono::milliseconds (0)), std::future_status::timeout) << "the read should wait";

    stream.cancel();
    ASSERT_EQ (reader.wait_for (std::chrono::seconds (5)), std::future_status::ready);
    EXPECT_EQ (reader.get(), 5); // the bytes that had arrived
    EXPECT_TRUE (stream.isExhausted());
}

TEST_F (CurlInputStreamTest, HttpErrorsFailTheWholeReaders)
{
    EXPECT_EQ (Tazu::readEntireTextStream (rawUrl (url ("/status/200")), false), "status 200");
    EXPECT_EQ (Tazu::readEntireTextStream (rawUrl (url ("/status/404")), false), "");
    EXPECT_EQ (Tazu::readEntireTextStream (rawUrl (url ("/status/500")), false), "");
    EXPECT_EQ (Tazu::readEntireTextStream (rawUrl (url ("/truncated")), false), "");

    juce::MemoryBlock data;
    // Unlike the text reader, which returns an empty string, the binary one leaves the error page
    // in the block, so callers have to check the result before using the data.
    EXPECT_FALSE (Tazu::readEntireBinaryStream (rawUrl (url ("/status/404")), data, false));
    EXPECT_EQ (toStd (data), "status 404");
    EXPECT_TRUE (Tazu::readEntireBinaryStream (rawUrl (url ("/bytes/1000")), data, false));
    // Exactly 1000 bytes: the earlier error text was replaced, not added to.
    EXPECT_EQ (data.getSize(), 1000u);

    // Nothing listens on the port of a stopped server.
    int port;
    {
        TestHttpsServer gone;
        port = gone.port();
    }
    EXPECT_FALSE (Tazu::readEntireBinaryStream (rawUrl ("https://localhost:" + std::to_string (port) + "/"), data, false));
}

TEST_F (CurlInputStreamTest, SetPositionSkipsForwardOnly)
{
    Tazu::CurlInputStream stream (rawUrl (url ("/chunked/300000")), false);
    ASSERT_TRUE (stream.connect (nullptr));

    char first[10];
    ASSERT_EQ (stream.read (first, 10), 10);
    // Going back is refused and leaves the position where it was, while moving to the current
    // position succeeds.
    EXPECT_FALSE (stream.setPosition (5));
    EXPECT_EQ (stream.getPosition(), 10);
    EXPECT_TRUE (stream.setPosition (10));

    // Skipping reads and discards the 249990 bytes in between.
    ASSERT_TRUE (stream.setPosition (250000));
    EXPECT_EQ (stream.getPosition(), 250000);

    char c;
    ASSERT_EQ (stream.read (&c, 1), 1);
    const auto i = (size_t) 250000;
    // The server's pattern for this offset: 250000 * 7 + 250000 / 251 = 1750000 + 996, which 26
    // divides exactly, so the byte is "a". A skip that is off by one would land on another letter.
    EXPECT_EQ (c, (char) ('a' + (i * 7 + i / 251) % 26));

    // Past the end the skip fails but has used up the stream, so the position is the full length
    // of 300000.
    EXPECT_FALSE (stream.setPosition (400000));
    EXPECT_EQ (stream.getPosition(), 300000);
    EXPECT_TRUE (stream.isExhausted());
}

TEST_F (CurlInputStreamTest, UserAgentIsLibcurls)
{
    ASSERT_TRUE (Tazu::readEntireTextStream (rawUrl (url ("/headers")), false).isNotEmpty());
    const auto expected = "user-agent: curl/" + std::string (curl_version_info (CURLVERSION_NOW)->version);
    EXPECT_NE (server.lastHeaders().find (expected), std::string::npos) << server.lastHeaders();
}

TEST_F (CurlInputStreamTest, LocalFilesOpenAsFileStreams)
{
    TempFolder folder;
    auto file = folder / "local.bin";
    file.replaceWithText ("local bytes");
    // A file address is opened without libcurl here, whereas CurlInputStream itself refuses one.
    auto stream = Tazu::createInputStream (juce::URL (file), false, nullptr, nullptr, {}, 0, nullptr, nullptr, 5, {});
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (stream->readEntireStreamAsString(), "local bytes");
}

TEST (CurlInputStreamRules, ConnectTimeoutRule)
{
    // Milliseconds are rounded up to whole seconds, so 1 gives 1 and 1001 gives 2. Zero means the
    // default of 5, and every negative value becomes -1.
    const std::pair<int, int> cases[] = { { -1, -1 }, { -5000, -1 }, { 0, 5 }, { 1, 1 }, { 1000, 1 }, { 1001, 2 }, { 5000, 5 }, { 30000, 30 } };
    for (auto [ms, seconds] : cases)
        EXPECT_EQ (Tazu::CurlInputStream::connectTimeoutSecondsFor (ms), seconds) << ms;
}

TEST (CurlInputStreamRules, UploadSeekStaysInsideTheBody)
{
    constexpr auto big = std::numeric_limits<juce::int64>::max();
    constexpr auto small = std::numeric_limits<juce::int64>::min();
    struct Case
    {
        juce::int64 position, size, offset;
        int origin;
        juce::int64 expected;
    };
    // The target is the base chosen by the origin plus the offset, and must lie from 0 to the
    // size, both included: 40 + 10 gives 50, while 40 + 61 = 101 is refused. Adding the largest
    // offset to 40 or 100 would overflow, so the range must be checked without forming that sum.
    // An unknown origin such as 7 is refused too.
    const Case cases[] = {
        { 40, 100, 0, SEEK_SET, 0 },
        { 40, 100, 100, SEEK_SET, 100 },
        { 40, 100, 101, SEEK_SET, -1 },
        { 40, 100, -1, SEEK_SET, -1 },
        { 40, 100, 10, SEEK_CUR, 50 },
        { 40, 100, -40, SEEK_CUR, 0 },
        { 40, 100, -41, SEEK_CUR, -1 },
        { 40, 100, 61, SEEK_CUR, -1 },
        { 40, 100, 0, SEEK_END, 100 },
        { 40, 100, -100, SEEK_END, 0 },
        { 40, 100, 1, SEEK_END, -1 },
        { 40, 100, -101, SEEK_END, -1 },
        { 40, 100, big, SEEK_CUR, -1 },
        { 40, 100, small, SEEK_CUR, -1 },
        { 40, 100, big, SEEK_END, -1 },
        { 40, 100, small, SEEK_END, -1 },
        { 0, 0, 0, SEEK_SET, 0 },
        { 40, 100, 0, 7, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Tazu::CurlInputStream::uploadSeekTarget (c.position, c.size, c.offset, c.origin), c.expected)
            << c.position << " " << c.size << " " << c.offset << " " << c.origin;
}

TEST (CurlInputStreamRules, ExtraHeadersEndInLineBreaks)
{
    TestHttpsServer server;
    Tazu::CurlInputStream stream (rawUrl (server.localhostUrl() + "/headers"), false);
    // Only the second header brings its own line break. Without one added after the first, "X-One:
    // 1X-Two: 2" would go out as a single header.
    stream.withExtraHeaders ("X-One: 1").withExtraHeaders ("X-Two: 2\r\n").withExtraHeaders ("X-Three: 3");
    ASSERT_TRUE (stream.connect (nullptr));
    stream.readEntireStreamAsString();
    const auto seen = server.lastHeaders();
    for (auto* h : { "x-one: 1\n", "x-two: 2\n", "x-three: 3\n" })
        EXPECT_NE (seen.find (h), std::string::npos) << h << " in " << seen;
}

TEST (CurlInputStreamRules, CurlVersionLine)
{
    const auto text = Tazu::getCurlVersion();
    // The "-DEV" mark of a development build is cut from the expected text too, so the test holds
    // for both kinds of libcurl.
    EXPECT_TRUE (text.startsWith ("curl " + juce::String (curl_version_info (CURLVERSION_NOW)->version).replace ("-DEV", "")));
    EXPECT_FALSE (text.contains ("-DEV"));
}
