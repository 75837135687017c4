#include "lib/ServiceHost.h"

#include <filesystem>
#include <sys/utime.h>

namespace TazuService::Host
{

bool setModificationTime (const std::string& path, int64_t seconds)
{
    __utimbuf64 times {};
    times.actime = times.modtime = (__time64_t) seconds;
    return _wutime64 (std::filesystem::u8path (path).c_str(), &times) == 0;
}

// A process cannot list its own sockets here; the server's keep-alive time-out ends them.
void shutDownConnections (int) {}

} // namespace TazuService::Host
