// The signed-in window left alone (demo catalogue, Xvfb) against the bare JUCE window, both
// running side by side over the same seconds: processor time (every thread, from
// /proc/<pid>/task/*/schedstat) and context switches per round, the median of the rounds'
// ratios against the goal of 1.1; the last round's figures per thread. Asserts only that it
// could measure. Run:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/journeys/tazu_bench_idle_cpu
// (TAZU_BENCH_IDLE_ROUNDS and TAZU_BENCH_IDLE_SECONDS change the 3 rounds of 10 s.)

#include "JourneyDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
using namespace Journeys;

int fromEnvironment (const char* name, int fallback)
{
    return juce::jmax (1, juce::SystemStats::getEnvironmentVariable (name, juce::String (fallback)).getIntValue());
}

struct Usage
{
    double cpuMs = 0;
    juce::int64 switches = 0;
};

struct ThreadUsage
{
    double cpuMs = 0;
    juce::int64 switches = 0;
};

using ThreadTable = std::map<juce::String, ThreadUsage>;

/** The process's processor time and context switches so far, summed over its threads, and
    each thread's share when a table is given. */
Usage usageOf (pid_t pid, ThreadTable* threads = nullptr)
{
    Usage usage;
    for (const auto& task : juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
    {
        ThreadUsage thread;
        thread.cpuMs = task.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getLargeIntValue() / 1.0e6;
        for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
            if (line.startsWith ("voluntary_ctxt_switches:") || line.startsWith ("nonvoluntary_ctxt_switches:"))
                thread.switches += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        usage.cpuMs += thread.cpuMs;
        usage.switches += thread.switches;
        if (threads != nullptr)
            (*threads)[task.getChildFile ("comm").loadFileAsString().trim() + " " + task.getFileName()] = thread;
    }
    return usage;
}

/** Each thread's processor time and switches over the round, busiest first. */
void printThreads (const char* who, const ThreadTable& before, const ThreadTable& after)
{
    std::vector<std::pair<juce::String, ThreadUsage>> rows;
    for (const auto& [name, end] : after)
    {
        const auto start = before.count (name) != 0 ? before.at (name) : ThreadUsage();
        rows.push_back ({ name, { end.cpuMs - start.cpuMs, end.switches - start.switches } });
    }
    std::sort (rows.begin(), rows.end(), [] (const auto& a, const auto& b)
               { return a.second.switches > b.second.switches; });
    for (const auto& [name, used] : rows)
        if (used.switches > 0)
            std::printf ("    %-12s %-28s %8.1f ms %6lld switches\n", who, name.toRawUTF8(), used.cpuMs, (long long) used.switches);
}

juce::String loadAverage()
{
    return juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false);
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

class IdleCpu : public JourneyFixture
{
};

TEST_F (IdleCpu, SignedInWindowAgainstTheBareWindow)
{
    const auto rounds = fromEnvironment ("TAZU_BENCH_IDLE_ROUNDS", 3);
    const auto roundSeconds = fromEnvironment ("TAZU_BENCH_IDLE_SECONDS", 10);
    std::printf ("load at start: %s\n", loadAverage().toRawUTF8());
    ASSERT_TRUE (launchSignedIn()) << program.logText();

    // The bare window, on the same display.
    pid_t bare = 0;
    char* argv[] = { const_cast<char*> (TAZU_BENCH_BARE), nullptr };
    ASSERT_EQ (posix_spawn (&bare, TAZU_BENCH_BARE, nullptr, nullptr, argv, environ), 0);
    ASSERT_TRUE (waitUntil ([]
                            { return TazuTest::ProgramDriver::run ({ "xdotool", "search", "--onlyvisible", "--name", "^Bare window$" }).isNotEmpty(); },
                            60000))
        << "the bare window did not show";

    // The program's start-up checks end before the rounds begin: its log stays still.
    auto lines = program.logText().length();
    for (auto stillSince = juce::Time::getMillisecondCounter(); juce::Time::getMillisecondCounter() - stillSince < 3000;)
    {
        juce::Thread::sleep (250);
        if (const auto now = program.logText().length(); now != lines)
        {
            lines = now;
            stillSince = juce::Time::getMillisecondCounter();
        }
    }

    // For a profiler to attach to during the rounds.
    std::printf ("program pid %d, bare window pid %d\n", (int) program.processId(), (int) bare);
    std::fflush (stdout);

    std::vector<double> cpuRatios, switchRatios;
    for (int round = 0; round < rounds; ++round)
    {
        ThreadTable oursThreadsBefore, bareThreadsBefore, oursThreadsAfter, bareThreadsAfter;
        const auto oursBefore = usageOf (program.processId(), &oursThreadsBefore);
        const auto bareBefore = usageOf (bare, &bareThreadsBefore);
        juce::Thread::sleep (roundSeconds * 1000);
        const auto oursAfter = usageOf (program.processId(), &oursThreadsAfter);
        const auto bareAfter = usageOf (bare, &bareThreadsAfter);
        const Usage ours { oursAfter.cpuMs - oursBefore.cpuMs, oursAfter.switches - oursBefore.switches };
        const Usage plain { bareAfter.cpuMs - bareBefore.cpuMs, bareAfter.switches - bareBefore.switches };
        std::printf ("round %d, %d s: ours %.1f ms processor, %lld context switches; bare window %.1f ms, %lld  [load %s]\n",
                     round + 1,
                     roundSeconds,
                     ours.cpuMs,
                     (long long) ours.switches,
                     plain.cpuMs,
                     (long long) plain.switches,
                     loadAverage().toRawUTF8());
        if (round == rounds - 1)
        {
            printThreads ("ours", oursThreadsBefore, oursThreadsAfter);
            printThreads ("bare window", bareThreadsBefore, bareThreadsAfter);
        }
        if (plain.cpuMs > 0 && plain.switches > 0)
        {
            cpuRatios.push_back (ours.cpuMs / plain.cpuMs);
            switchRatios.push_back ((double) ours.switches / (double) plain.switches);
        }
    }

    ::kill (bare, SIGTERM);
    int status = 0;
    ::waitpid (bare, &status, 0);

    ASSERT_FALSE (cpuRatios.empty()) << "nothing measured";
    std::printf ("  RATIO idle processor time of the signed-in window: ours / bare window = %.2fx (goal <= 1.1; context switches %.2fx)  [load %s]\n",
                 median (cpuRatios),
                 median (switchRatios),
                 loadAverage().toRawUTF8());
    std::fflush (stdout);
    stop();
}
} // namespace
