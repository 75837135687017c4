#pragma once

// Child processes for the benchmarks: the content service in a process of its own, the
// peer tools and the job's own runs, timed from spawn to exit.

#include <juce_core/juce_core.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

#ifndef TAZU_BENCH_SERVICE
#define TAZU_BENCH_SERVICE "tazu-content-service"
#endif

namespace bench
{
using Args = std::vector<std::string>;
using Env = std::vector<std::pair<std::string, std::string>>;

inline std::string selfPath()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
}

inline std::string loadAverage()
{
    std::ifstream in ("/proc/loadavg");
    std::string first;
    in >> first;
    return first;
}

/** Starts argv with stdout into a pipe (read end in outFd, or -1 for /dev/null); 0 on failure. */
inline pid_t spawn (const Args& args, const Env& extra, int* outFd)
{
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        bool replaced = false;
        for (const auto& [k, v] : extra)
            replaced = replaced || entry.rfind (k + "=", 0) == 0;
        if (! replaced)
            envText.push_back (entry);
    }
    for (const auto& [k, v] : extra)
        envText.push_back (k + "=" + v);

    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);
    for (auto& e : envText)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    int fds[2] = { -1, -1 };
    if (outFd != nullptr && ::pipe (fds) == 0)
    {
        posix_spawn_file_actions_adddup2 (&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose (&actions, fds[0]);
        posix_spawn_file_actions_addclose (&actions, fds[1]);
    }
    else
    {
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = 0;
    posix_spawn_file_actions_destroy (&actions);
    if (fds[1] >= 0)
        ::close (fds[1]);
    if (outFd != nullptr)
        *outFd = fds[0];
    return pid;
}

/** Reads one line from the descriptor (without its line feed); false at the end. */
inline bool readLine (int fd, std::string& line)
{
    line.clear();
    char c = 0;
    while (::read (fd, &c, 1) == 1)
    {
        if (c == '\n')
            return true;
        line += c;
    }
    return ! line.empty();
}

/** Seconds from spawn to exit (negative when the process failed). With a result line
    asked for, the first line of output with the prefix is kept, and the seconds from spawn
    to it go to toLine (detail: the process's own figures, never the comparison). */
inline double timeProcess (const Args& args, const Env& extra = {}, std::string* resultLine = nullptr, const std::string& prefix = {}, double* toLine = nullptr)
{
    int fd = -1;
    const auto start = std::chrono::steady_clock::now();
    const auto pid = spawn (args, extra, resultLine != nullptr ? &fd : nullptr);
    if (pid == 0)
        return -1;
    double atLine = -1;
    if (fd >= 0)
    {
        std::string line;
        while (readLine (fd, line))
            if (resultLine->empty() && line.rfind (prefix, 0) == 0)
            {
                atLine = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
                *resultLine = line;
            }
        ::close (fd);
    }
    int status = 0;
    ::waitpid (pid, &status, 0);
    const auto s = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    if (toLine != nullptr)
        *toLine = atLine;
    return WIFEXITED (status) && WEXITSTATUS (status) == 0 ? s : -s;
}

inline bool run (const Args& args)
{
    return timeProcess (args) >= 0;
}

/** The whole output of a process; empty when it failed. */
inline std::string capture (const Args& args)
{
    int fd = -1;
    const auto pid = spawn (args, {}, &fd);
    if (pid == 0)
        return {};
    std::string out;
    char buffer[65536];
    for (ssize_t n; fd >= 0 && (n = ::read (fd, buffer, sizeof (buffer))) > 0;)
        out.append (buffer, (size_t) n);
    if (fd >= 0)
        ::close (fd);
    int status = 0;
    ::waitpid (pid, &status, 0);
    return WIFEXITED (status) && WEXITSTATUS (status) == 0 ? out : std::string();
}

/** The content service in its own process, on a free port, until this object goes. */
class Service
{
public:
    explicit Service (const Args& options)
    {
        Args args { TAZU_BENCH_SERVICE };
        args.insert (args.end(), options.begin(), options.end());
        pid = spawn (args, {}, &fd);
        std::string line;
        while (pid != 0 && (baseUrl.empty() || ca.empty()) && readLine (fd, line))
        {
            const std::string on = "Tazu content service on ", caLine = "Test CA: ";
            if (line.rfind (on, 0) == 0)
                baseUrl = line.substr (on.size(), line.find (' ', on.size()) - on.size());
            else if (line.rfind (caLine, 0) == 0)
                ca = line.substr (caLine.size());
        }
    }

    ~Service()
    {
        if (pid != 0)
        {
            ::kill (pid, SIGTERM);
            ::waitpid (pid, nullptr, 0);
        }
        if (fd >= 0)
            ::close (fd);
    }

    bool ok() const { return ! baseUrl.empty() && ! ca.empty(); }
    const std::string& url() const { return baseUrl; }
    const std::string& caFile() const { return ca; }

private:
    pid_t pid = 0;
    int fd = -1;
    std::string baseUrl, ca;
};
} // namespace bench
