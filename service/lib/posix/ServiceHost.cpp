/*
 * Gives the service its POSIX versions of a few host calls: file times, UTC conversion,
 * environment variables and cutting open connections. The functions don't call one another and
 * keep no state of their own. The environment ones act on the whole process, so a change shows in
 * later getenv calls everywhere in it.
 */
#include "lib/ServiceHost.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace TazuService::Host
{

bool setModificationTime (const std::string& path, int64_t seconds)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = (time_t) seconds;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    return utimensat (AT_FDCWD, path.c_str(), times, 0) == 0;
}

void shutDownConnections (int port)
{
    std::error_code ec;
    // Walking the process's own descriptor table finds the sockets without a list of connections.
    // If the folder can't be opened, ec takes the error and the loop runs zero times.
    for (auto& entry : std::filesystem::directory_iterator ("/proc/self/fd", ec))
    {
        const int fd = std::atoi (entry.path().filename().c_str());
        sockaddr_storage local {};
        socklen_t len = sizeof (local);
        int type = 0;
        socklen_t typeLen = sizeof (type);
        if (getsockopt (fd, SOL_SOCKET, SO_TYPE, &type, &typeLen) != 0 || type != SOCK_STREAM
            || getsockname (fd, (sockaddr*) &local, &len) != 0)
            continue;
        int localPort = 0;
        if (local.ss_family == AF_INET)
            localPort = ntohs (((sockaddr_in*) &local)->sin_port);
        else if (local.ss_family == AF_INET6)
            localPort = ntohs (((sockaddr_in6*) &local)->sin6_port);
        // shutdown ends the traffic but leaves the descriptor open, so whoever owns the socket
        // must still close it.
        if (localPort == port)
            ::shutdown (fd, SHUT_RDWR);
    }
}

std::tm utcTime (std::time_t seconds)
{
    std::tm tm {};
    gmtime_r (&seconds, &tm);
    return tm;
}

std::time_t fromUtcTime (std::tm time) { return timegm (&time); }

void setEnvironment (const std::string& name, const std::string& value) { setenv (name.c_str(), value.c_str(), 1); }

void unsetEnvironment (const std::string& name) { unsetenv (name.c_str()); }

} // namespace TazuService::Host
