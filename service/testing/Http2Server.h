#pragma once

#include <string>
#include <sys/types.h>

namespace TazuService
{

/** A real HTTP/2 server (nghttpd) serving a folder over TLS with the test certificate,
    for HTTP/2 tests and benchmarks. Pair it with ContentService::materialise and
    ContentService::setFileBaseUrl (baseUrl()) so file lists point at it.
    Start and stop from one thread; the destructor stops it. */
class Http2Server
{
public:
    explicit Http2Server (std::string documentRoot, int workers = 4);
    ~Http2Server();

    static bool isAvailable();

    bool start (std::string* error = nullptr);
    void stop();

    int port() const { return portNumber; }
    std::string baseUrl() const { return "https://localhost:" + std::to_string (portNumber); }

private:
    std::string root;
    int workers;
    int portNumber = 0;
    pid_t pid = -1;

    Http2Server (const Http2Server&) = delete;
    Http2Server& operator= (const Http2Server&) = delete;
};

} // namespace TazuService
