// The private X server: Xvfb reports the display number it found free through a pipe
// (-displayfd). It dies with the process that started it (PR_SET_PDEATHSIG), also when
// the tests crash, and is stopped at a normal exit.

#include "WindowTestSupport.h"

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TazuTest
{
namespace
{
    pid_t serverPid = -1;

    void stopServer()
    {
        if (serverPid > 0)
        {
            kill (serverPid, SIGTERM);
            waitpid (serverPid, nullptr, 0);
            serverPid = -1;
        }
    }

    bool startServer()
    {
        int fds[2];
        if (pipe (fds) != 0)
            return false;

        const auto screen = std::to_string (privateScreenWidth) + "x" + std::to_string (privateScreenHeight) + "x24";
        const pid_t pid = fork();
        if (pid < 0)
        {
            close (fds[0]);
            close (fds[1]);
            return false;
        }

        if (pid == 0)
        {
            close (fds[0]);
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            const auto fd = std::to_string (fds[1]);
            execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset", (char*) nullptr);
            _exit (127);
        }

        close (fds[1]);
        std::string number;
        pollfd p { fds[0], POLLIN, 0 };
        // A loaded machine can take a while to start a server.
        while (poll (&p, 1, 30000) > 0)
        {
            char c = 0;
            if (read (fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close (fds[0]);

        if (number.empty())
        {
            kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
            return false;
        }

        serverPid = pid;
        setenv ("DISPLAY", (":" + number).c_str(), 1);
        std::atexit (stopServer);
        return true;
    }
} // namespace

bool usePrivateXServer()
{
    static const bool started = startServer();
    return started;
}

} // namespace TazuTest
