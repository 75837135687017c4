// Start of the application to its main window mapped, against a bare JUCE document window
// program built with the same modules. Each round starts both (in the opposite order every
// other round) from a fresh home folder and times from spawn to the X server's map
// notification of the first top-level window; the median of the rounds' ratios is printed.
// Run it on an X display (xvfb-run).
//
//   build/bench/startup/tazu_bench_startup [--repeats N]

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>

extern char** environ;

namespace
{
std::string makeHome()
{
    const char* base = std::getenv ("TAZU_BENCH_DIR");
    std::string pattern = std::string (base != nullptr ? base : "/tmp") + "/tazu-start-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
        std::abort();
    return pattern;
}

/** Seconds from spawn to the first top-level window mapped; negative on failure. */
double timeToMap (Display* display, const std::string& program)
{
    const auto home = makeHome();
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        if (entry.rfind ("HOME=", 0) != 0 && entry.rfind ("XDG_", 0) != 0 && entry.rfind ("TAZU_SERVICE_URL=", 0) != 0)
            env.push_back (entry);
    }
    for (const auto& [k, sub] : std::vector<std::pair<std::string, std::string>> { { "HOME", "" }, { "XDG_DATA_HOME", "/data" }, { "XDG_CONFIG_HOME", "/config" }, { "XDG_RUNTIME_DIR", "/run" } })
    {
        std::system (("mkdir -p '" + home + sub + "'").c_str());
        env.push_back (k + "=" + home + sub);
    }
    env.push_back ("TAZU_SERVICE_URL=https://127.0.0.1:9"); // nothing answers: no sign-in
    std::vector<char*> envp, argv { const_cast<char*> (program.c_str()), nullptr };
    for (auto& e : env)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
    XSync (display, True); // drop older events

    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawn (&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;

    double seconds = -1;
    const auto fd = ConnectionNumber (display);
    while (seconds < 0)
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            if (event.type == MapNotify && seconds < 0)
                seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        }
        if (seconds >= 0 || std::chrono::steady_clock::now() - start > std::chrono::seconds (30))
            break;
        fd_set set;
        FD_ZERO (&set);
        FD_SET (fd, &set);
        timeval wait { 0, 20000 };
        select (fd + 1, &set, nullptr, nullptr, &wait);
    }

    ::kill (pid, SIGKILL);
    ::waitpid (pid, nullptr, 0);
    std::system (("rm -rf '" + home + "'").c_str());
    return seconds;
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 == 1 ? v[v.size() / 2]
                                             : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}
} // namespace

int main (int argc, char** argv)
{
    int repeats = 7;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string (argv[i]) == "--repeats")
            repeats = std::max (1, std::atoi (argv[++i]));

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::printf ("no X display (run under xvfb-run)\n");
        return 1;
    }

    timeToMap (display, TAZU_BENCH_BARE); // the first start of each loads the libraries from disk
    timeToMap (display, TAZU_BENCH_APP);

    std::vector<double> app, bare, ratios;
    for (int round = 0; round < repeats; ++round)
    {
        double a = 0, b = 0;
        if (round % 2 == 0)
            a = timeToMap (display, TAZU_BENCH_APP), b = timeToMap (display, TAZU_BENCH_BARE);
        else
            b = timeToMap (display, TAZU_BENCH_BARE), a = timeToMap (display, TAZU_BENCH_APP);
        if (a < 0 || b < 0)
        {
            std::printf ("a window was not mapped (application %.3f s, bare %.3f s)\n", a, b);
            return 1;
        }
        std::printf ("  round %d: application %.1f ms, bare window %.1f ms\n", round + 1, a * 1000, b * 1000);
        app.push_back (a);
        bare.push_back (b);
        ratios.push_back (a / b);
    }

    double load = 0;
    if (auto* f = std::fopen ("/proc/loadavg", "r"))
    {
        if (std::fscanf (f, "%lf", &load) != 1)
            load = 0;
        std::fclose (f);
    }
    std::printf ("  median: application %.1f ms, bare window %.1f ms\n", median (app) * 1000, median (bare) * 1000);
    std::printf ("  RATIO start to window mapped: application / bare window = %.2fx (goal <= 1.5)  [load %.2f]\n", median (ratios), load);
    XCloseDisplay (display);
    return 0;
}
