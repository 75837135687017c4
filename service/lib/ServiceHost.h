#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// What the service needs from the operating system beyond the C++ library; one source per
// system below posix/ and windows/, picked by CMake.
namespace TazuService::Host
{
/** Sets the file's modification (and access) time to whole seconds since 1970. */
bool setModificationTime (const std::string& path, int64_t seconds);

/** Shuts down this process's accepted connections on the given local port, so that idle
    keep-alive connections end at once instead of after their time-out. Does nothing where
    the sockets cannot be listed. */
void shutDownConnections (int port);

/** The calendar time in UTC of seconds since 1970, and back. */
std::tm utcTime (std::time_t seconds);
std::time_t fromUtcTime (std::tm time);

/** Sets or removes a variable of this process's environment. */
void setEnvironment (const std::string& name, const std::string& value);
void unsetEnvironment (const std::string& name);
} // namespace TazuService::Host
