// Window tests move the pointer and need the keyboard focus; on an X server shared with
// other test processes, their windows come and go under the pointer. Each process of
// these tests therefore starts an X server of its own (Xvfb, a free display number
// chosen by the server) before JUCE opens the display, and stops it at exit. Without
// Xvfb the tests use the display they were given.

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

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

    const pid_t pid = fork();
    if (pid < 0)
        return false;

    if (pid == 0)
    {
        close (fds[0]);
        prctl (PR_SET_PDEATHSIG, SIGTERM); // also when the tests crash
        const auto fd = std::to_string (fds[1]);
        execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset", (char*) nullptr);
        _exit (127);
    }

    close (fds[1]);
    std::string number;
    pollfd p { fds[0], POLLIN, 0 };
    while (poll (&p, 1, 10000) > 0)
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

const bool privateServer = startServer();
} // namespace
