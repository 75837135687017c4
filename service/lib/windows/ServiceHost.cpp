#include "lib/ServiceHost.h"

#include <cstdlib>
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

std::tm utcTime (std::time_t seconds)
{
    std::tm tm {};
    gmtime_s (&tm, &seconds);
    return tm;
}

std::time_t fromUtcTime (std::tm time) { return _mkgmtime (&time); }

void setEnvironment (const std::string& name, const std::string& value) { _putenv_s (name.c_str(), value.c_str()); }

// An empty value removes the variable.
void unsetEnvironment (const std::string& name) { _putenv_s (name.c_str(), ""); }

} // namespace TazuService::Host
