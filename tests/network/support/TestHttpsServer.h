#pragma once

#include <memory>
#include <string>

namespace TazuTest
{

/** A small HTTPS server (cpp-httplib, the test PKI's certificate) with the routes the
    stream tests need beside the content service: an echo, a gzip body, large bodies made
    as they are sent (/stream/N, /stream/N/length), redirects,
    repeated headers, statuses, a stalled body, cookies and a deeply nested JSON reply
    (POST /deep-json). It starts on a free port
    of the given loopback address and stops when destroyed. */
class TestHttpsServer
{
public:
    explicit TestHttpsServer (const std::string& host = "127.0.0.1");
    ~TestHttpsServer();

    bool ok() const;
    int port() const;
    /** "https://<host>:<port>" */
    std::string baseUrl() const;
    /** The same with "localhost" as host name. */
    std::string localhostUrl() const;

    /** The text that /gzip sends compressed. */
    static std::string gzipText();

    /** Headers of the last request to /headers ("name: value" lines, lower-case names). */
    std::string lastHeaders() const;

    /** How many /stall replies have sent their first bytes (and stall now). */
    int stalledReplies() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

} // namespace TazuTest
