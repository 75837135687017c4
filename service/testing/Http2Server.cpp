/*
 * Runs nghttpd as a child process and watches it until it takes connections on a loopback port.
 * start() picks a port, forks, and polls both the child's state and the port; stop() ends the
 * child and reaps it. Both work through pid, which is above zero only while there is a child to
 * stop.
 */
#include "Http2Server.h"
#include "ServiceDefaults.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace TazuService
{

namespace
{
    // Binding to port 0 makes the kernel choose an unused port, which getsockname then reads back.
    // The socket is closed so that nghttpd can bind the number itself; another process may take it
    // in between, which the retries in start() allow for. Returns 0 on failure.
    int freePort()
    {
        int s = socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t len = sizeof (a);
        int port = 0;
        if (bind (s, (sockaddr*) &a, sizeof (a)) == 0 && getsockname (s, (sockaddr*) &a, &len) == 0)
            port = ntohs (a.sin_port);
        close (s);
        return port;
    }

    bool accepts (int port)
    {
        int s = socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        a.sin_port = htons ((uint16_t) port);
        bool ok = connect (s, (sockaddr*) &a, sizeof (a)) == 0;
        close (s);
        return ok;
    }
} // namespace

Http2Server::Http2Server (std::string documentRoot, int w) : root (std::move (documentRoot)), workers (w) {}

Http2Server::~Http2Server() { stop(); }

bool Http2Server::isAvailable() { return *TAZU_SERVICE_NGHTTPD != 0 && access (TAZU_SERVICE_NGHTTPD, X_OK) == 0; }

bool Http2Server::start (std::string* error)
{
    if (! isAvailable())
    {
        if (error != nullptr)
            *error = "nghttpd is not installed (package nghttp2-server)";
        return false;
    }
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        portNumber = freePort();
        const std::string portText = std::to_string (portNumber);
        const std::string rootArg = "--htdocs=" + root;
        const std::string workersArg = "--workers=" + std::to_string (workers);
        // The pointers borrow from the strings above, which must live until execv has run in the
        // child.
        std::vector<const char*> argv { TAZU_SERVICE_NGHTTPD, "--address=127.0.0.1", rootArg.c_str(), workersArg.c_str(), portText.c_str(), TAZU_SERVICE_KEY_FILE, TAZU_SERVICE_CERT_FILE, nullptr };
        pid = fork();
        if (pid == 0)
        {
            int devnull = open ("/dev/null", O_RDWR);
            dup2 (devnull, STDIN_FILENO);
            dup2 (devnull, STDOUT_FILENO);
            dup2 (devnull, STDERR_FILENO);
            execv (argv[0], const_cast<char* const*> (argv.data()));
            // Reached only when execv fails. _exit skips the exit handlers and stdio buffers
            // copied from the parent.
            _exit (127);
        }
        if (pid < 0)
            break;
        // 200 rounds of 25 ms give the server about five seconds to open its port.
        for (int i = 0; i < 200; ++i)
        {
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = -1;
                break; // exited (port taken meanwhile?): try another port
            }
            if (accepts (portNumber))
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (25));
        }
        stop();
    }
    if (error != nullptr)
        *error = "nghttpd did not start";
    return false;
}

void Http2Server::stop()
{
    // This check must come before kill: a pid of 0 or -1 would signal a whole group of processes
    // instead of one child.
    if (pid <= 0)
        return;
    kill (pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i)
    {
        if (waitpid (pid, &status, WNOHANG) == pid)
        {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    // After about two seconds (100 rounds of 20 ms) the child is killed, and the blocking waitpid
    // keeps it from staying a zombie.
    kill (pid, SIGKILL);
    waitpid (pid, &status, 0);
    pid = -1;
}

} // namespace TazuService
