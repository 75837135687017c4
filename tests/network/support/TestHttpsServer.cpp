/*
 * Runs an HTTPS server on a thread of its own, with fixed routes that echo, compress, redirect,
 * stream, cut short or stall their replies. The constructor registers the routes, binds a free
 * port, starts the thread and waits for the listener, so ok() tells whether the start worked.
 * Handlers run on the server's threads and reach shared state through a pointer to Impl: the
 * counter and the stop flag are atomic, the recorded headers are under a mutex. The destructor
 * raises the flag, stops the server and joins the thread before Impl goes away.
 */
#include <httplib.h>

#include "TestHttpsServer.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace TazuTest
{

struct TestHttpsServer::Impl
{
    explicit Impl (const std::string& h) : host (h), server (TAZU_TEST_SERVER_CERT, TAZU_TEST_SERVER_KEY) {}

    std::string host;
    httplib::SSLServer server;
    std::thread thread;
    int port = -1;
    // Ends the wait of a /stall reply early; set before the server is stopped.
    std::atomic<bool> stopping { false };
    std::atomic<int> stalled { 0 };
    mutable std::mutex lock;
    // Written by a handler and read by the test's thread, both under lock.
    std::string headers;
};

namespace
{
    std::string gzipOf (const std::string& text)
    {
        juce::MemoryOutputStream out;
        {
            // The block ends the compressor before out is read, so the gzip data is complete. The
            // window bits select the gzip wrapper, which the Content-Encoding of /gzip promises.
            juce::GZIPCompressorOutputStream gz (out, 9, juce::GZIPCompressorOutputStream::windowBitsGZIP);
            gz.write (text.data(), text.size());
            gz.flush();
        }
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    }

    std::string bytesOf (size_t size)
    {
        std::string s (size, '\0');
        // The i / 251 term shifts the pattern every 251 bytes, so a lost or misplaced piece shows
        // up in a comparison. Index 0 gives 'a' and index 1 'h'; index 251 gives (1757 + 1) % 26 =
        // 16, 'q', where the plain pattern would give 'p'.
        for (size_t i = 0; i < size; ++i)
            s[i] = (char) ('a' + (i * 7 + i / 251) % 26);
        return s;
    }
} // namespace

// The plain text behind /gzip, so a test can compare it with what its client unpacked.
std::string TestHttpsServer::gzipText()
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string (i) + " of the compressed reply\n";
    return text;
}

TestHttpsServer::TestHttpsServer (const std::string& host) : impl (std::make_unique<Impl> (host))
{
    auto& s = impl->server;
    auto* d = impl.get();

    s.Post ("/echo", [] (const httplib::Request& req, httplib::Response& res)
            {
        // The reply has a content type of its own, so the request's type goes back in a separate
        // header.
        res.set_header ("X-Request-Content-Type", req.get_header_value ("Content-Type"));
        res.set_header ("X-Request-Method", req.method);
        res.set_content (req.body, "application/octet-stream"); });
    // JSON nested far deeper than any reply: a recursive parser runs out of stack.
    s.Post ("/deep-json", [] (const httplib::Request&, httplib::Response& res)
            { res.set_content (std::string (200000, '['), "application/json"); });
    s.Put ("/echo", [] (const httplib::Request& req, httplib::Response& res)
           {
        res.set_header ("X-Request-Method", req.method);
        res.set_content (req.body, "application/octet-stream"); });

    s.Get ("/headers", [d] (const httplib::Request& req, httplib::Response& res)
           {
        std::string text;
        for (auto& [name, value] : req.headers)
            text += juce::String (name).toLowerCase().toStdString() + ": " + value + "\n";
        {
            // Stored before the reply is set, so a client that has its answer finds this request
            // in lastHeaders(). The text is built outside the lock.
            std::lock_guard<std::mutex> l (d->lock);
            d->headers = text;
        }
        res.set_content (text, "text/plain"); });

    s.Get ("/gzip", [] (const httplib::Request&, httplib::Response& res)
           {
        res.set_header ("Content-Encoding", "gzip");
        res.set_content (gzipOf (gzipText()), "text/plain"); });

    s.Get (R"(/bytes/(\d+))", [] (const httplib::Request& req, httplib::Response& res)
           { res.set_content (bytesOf (std::stoul (req.matches[1])), "application/octet-stream"); });

    // Large bodies made as they are sent: with ("/stream/N/length") or without a length.
    s.Get (R"(/stream/(\d+)(/length)?)", [] (const httplib::Request& req, httplib::Response& res)
           {
        const auto total = (size_t) std::stoull (req.matches[1]);
        // Called again and again with the number of body bytes sent so far. For 100000 bytes
        // without a length it writes 65536, then 34464, and at offset 100000 calls done(), which
        // ends the chunked reply.
        auto provide = [total] (size_t offset, httplib::DataSink& sink)
        {
            if (offset >= total)
            {
                sink.done();
                return true;
            }
            static const std::string block (65536, 'x');
            return sink.write (block.data(), std::min (block.size(), total - offset));
        };
        if (req.matches[2].length() > 0)
            res.set_content_provider (total, "application/octet-stream", [provide] (size_t offset, size_t, httplib::DataSink& sink) { return provide (offset, sink); });
        else
            res.set_chunked_content_provider ("application/octet-stream", provide); });

    s.Get (R"(/chunked/(\d+))", [] (const httplib::Request& req, httplib::Response& res)
           {
        // The provider runs after this handler has returned, so it shares ownership of the body. A
        // body of 10000 bytes goes out as 4096, 4096 and 1808.
        auto body = std::make_shared<std::string> (bytesOf (std::stoul (req.matches[1])));
        res.set_chunked_content_provider ("application/octet-stream", [body] (size_t offset, httplib::DataSink& sink) {
            if (offset >= body->size())
            {
                sink.done();
                return true;
            }
            const auto n = std::min<size_t> (4096, body->size() - offset);
            return sink.write (body->data() + offset, n);
        }); });

    // Start of a chain of two redirects, to /redirect2 and then /final. Each reply carries a
    // header of its own, so a test can tell which hops' headers the client kept.
    s.Get ("/redirect", [] (const httplib::Request&, httplib::Response& res)
           {
        res.set_header ("X-First-Hop", "1");
        res.set_header ("Set-Cookie", "hop=1; Path=/");
        res.set_redirect ("/redirect2", 302); });
    s.Get ("/redirect2", [] (const httplib::Request&, httplib::Response& res)
           {
        res.set_header ("X-Second-Hop", "1");
        res.set_redirect ("/final", 301); });
    // A redirect that keeps the method and body: the client rewinds its upload.
    s.Post ("/redirect307",
            [] (const httplib::Request&, httplib::Response& res)
            { res.set_redirect ("/echo", 307); });
    s.Get ("/final", [] (const httplib::Request&, httplib::Response& res)
           {
        res.set_header ("X-Final", "yes");
        res.set_content ("final", "text/plain"); });

    s.Get ("/dup", [] (const httplib::Request&, httplib::Response& res)
           {
        // The header map allows duplicates, so both values are sent as separate lines.
        res.headers.emplace ("X-Dup", "a");
        res.headers.emplace ("X-Dup", "b");
        res.set_content ("dup", "text/plain"); });

    s.Get (R"(/status/(\d+))", [] (const httplib::Request& req, httplib::Response& res)
           {
        const auto status = std::stoi (req.matches[1]);
        res.status = status;
        // A 204 reply must not have a body.
        if (status != 204)
            res.set_content ("status " + req.matches[1].str(), "text/plain"); });

    // Announces 100000 bytes, sends half of them and closes the connection.
    s.Get ("/truncated",
           [] (const httplib::Request&, httplib::Response& res)
           {
               res.set_content_provider (100000, "application/octet-stream", [] (size_t offset, size_t, httplib::DataSink& sink)
                                         {
                                             // The first call sends 50000 bytes; the second
                                             // arrives with offset 50000 and fails, which ends the
                                             // reply short of its announced length.
                                             if (offset >= 50000)
                                                 return false;
                                             static const std::string half (50000, 'x');
                                             return sink.write (half.data(), half.size()); });
           });

    s.Get ("/empty", [] (const httplib::Request&, httplib::Response& res)
           { res.set_content ("", "text/plain"); });

    // Headers and a few bytes, then nothing until the server stops.
    s.Get ("/stall", [d] (const httplib::Request&, httplib::Response& res)
           { res.set_chunked_content_provider ("application/octet-stream", [d] (size_t offset, httplib::DataSink& sink)
                                               {
            if (offset == 0)
            {
                const auto written = sink.write ("stall", 5);
                // Counted after the write, so a test that sees the count rise knows the first
                // bytes were already handed over.
                ++d->stalled;
                return written;
            }
            // Waits at most 600 x 50 ms, about 30 seconds, and checks the flag between naps.
            // Returning false then ends the reply without a proper last chunk.
            for (int i = 0; i < 600 && ! d->stopping; ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
            return false; }); });

    s.Get ("/set-cookies", [] (const httplib::Request&, httplib::Response& res)
           {
        res.headers.emplace ("Set-Cookie", "sess=temporary; Path=/; HttpOnly");
        // Unlike the first cookie, this one has an expiry date, so it outlives the session in a
        // client that stores cookies.
        res.headers.emplace ("Set-Cookie", "keep=persistent; expires=Wed, 21 Oct 2037 07:28:00 GMT; Path=/");
        res.set_content ("{}", "application/json"); });

    // Binding comes before the thread starts, so the port is known here; it is not positive when
    // binding failed, and then no thread is started.
    impl->port = s.bind_to_any_port (host);
    if (impl->port > 0)
    {
        impl->thread = std::thread ([d]
                                    { d->server.listen_after_bind(); });
        // Waits up to 200 x 5 ms, about a second, so that a test can connect as soon as it has the
        // object. If the time runs out, ok() reports whether the listener is running.
        for (int i = 0; i < 200 && ! s.is_running(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

TestHttpsServer::~TestHttpsServer()
{
    // Must come first: a handler still waiting in /stall would otherwise hold up the shutdown
    // until its own limit.
    impl->stopping = true;
    impl->server.stop();
    // There is no thread to join when binding failed.
    if (impl->thread.joinable())
        impl->thread.join();
}

bool TestHttpsServer::ok() const { return impl->port > 0 && impl->server.is_running(); }
int TestHttpsServer::port() const { return impl->port; }
std::string TestHttpsServer::baseUrl() const { return "https://" + impl->host + ":" + std::to_string (impl->port); }
// Reaches the same port by name, whatever host the server was bound to.
std::string TestHttpsServer::localhostUrl() const { return "https://localhost:" + std::to_string (impl->port); }

int TestHttpsServer::stalledReplies() const
{
    return impl->stalled.load();
}

std::string TestHttpsServer::lastHeaders() const
{
    // The returned copy is made while the lock is still held.
    std::lock_guard<std::mutex> l (impl->lock);
    return impl->headers;
}

} // namespace TazuTest
