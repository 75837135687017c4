#include "testing/Http2Server.h"

namespace TazuService
{

// nghttpd is a Linux program; the Windows build has no HTTP/2 server to start.
Http2Server::Http2Server (std::string documentRoot, int w) : root (std::move (documentRoot)), workers (w) {}

Http2Server::~Http2Server() = default;

bool Http2Server::isAvailable() { return false; }

bool Http2Server::start (std::string* error)
{
    if (error != nullptr)
        *error = "nghttpd, a Linux program, is not started by the Windows build";
    return false;
}

void Http2Server::stop() {}

} // namespace TazuService
