#include <MessageThreadStallMonitor.h>

#include <LogWatch.h>
#include <TestEnvironment.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace
{
using Monitor = MessageThreadStallMonitor;

/** Keeps the message thread (the test's own thread) from running any message for at
    least the time. */
void blockMessageThread (double ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::Thread::sleep (1);
}

/** The figures of the lines "Message thread: <what> <figure> ms" logged since the watch. */
std::vector<double> reported (const LogWatch& log, const juce::String& what)
{
    const auto prefix = "Message thread: " + what + " ";
    std::vector<double> figures;
    for (const auto& line : log.lines())
    {
        if (! line.startsWith (prefix) || ! line.endsWith (" ms"))
            continue;
        const auto figure = line.substring (prefix.length()).dropLastCharacters (3);
        if (figure.isNotEmpty() && figure.containsOnly ("0123456789."))
            figures.push_back (figure.getDoubleValue());
    }
    return figures;
}

/** Whether a thread of this process carries the monitor's name. */
bool monitorThreadRuns()
{
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == "StallMonitor")
            return true;
    return false;
}

/** Waits until the monitor's thread runs (or, with runs false, has gone). */
bool waitForMonitorThread (bool runs)
{
    return TazuTest::pumpUntil ([runs]
                                { return monitorThreadRuns() == runs; },
                                10000);
}

/** Sets or removes the environment variable for the scope. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* name, const char* value) : variable (name)
    {
        if (const char* old = std::getenv (name))
            previous = old;
        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (previous)
            setenv (variable, previous->c_str(), 1);
        else
            unsetenv (variable);
    }

private:
    const char* variable;
    std::optional<std::string> previous;
};

TEST (MessageThreadStallMonitor, ReportsABlockOfTheMessageThreadAsAtLeastItsLength)
{
    constexpr double blockMs = 200;
    LogWatch log;
    auto monitor = std::make_unique<Monitor>();
    // A first report: the thread runs and its probes are answered.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! reported (log, "longest stall").empty(); },
                                      10000));

    // A stall is seen up to one probe interval late.
    blockMessageThread (blockMs + Monitor::probeIntervalMs);
    EXPECT_GE (monitor->longestStallMs(), blockMs);

    // The report of the second that ends the block holds the whole of it.
    const auto before = reported (log, "longest stall").size();
    const auto blockReported = [&]
    {
        const auto figures = reported (log, "longest stall");
        return std::any_of (figures.begin() + (long) before, figures.end(), [&] (double ms)
                            { return ms >= blockMs; });
    };
    EXPECT_TRUE (TazuTest::pumpUntil (blockReported, 10000)) << log.allText();

    monitor.reset();
    const auto run = reported (log, "longest stall of the run");
    ASSERT_EQ (run.size(), 1u) << log.allText();
    EXPECT_GE (run[0], blockMs);
    const auto seconds = reported (log, "longest stall");
    EXPECT_GE (run[0], *std::max_element (seconds.begin(), seconds.end())) << log.allText();
}

TEST (MessageThreadStallMonitor, RunsOnlyWhenTheEnvironmentAsks)
{
    struct Case
    {
        const char* value;
        bool on;
    };
    for (const auto& c : { Case { nullptr, false }, Case { "", false }, Case { "0", false }, Case { "yes", false }, Case { "1", true } })
    {
        SCOPED_TRACE (c.value != nullptr ? c.value : "(unset)");
        const ScopedEnvironment environment (Monitor::environmentVariable, c.value);
        LogWatch log;
        auto monitor = Monitor::startIfAsked();
        EXPECT_EQ (monitor != nullptr, c.on);
        if (c.on)
            EXPECT_TRUE (waitForMonitorThread (true));
        else
            EXPECT_FALSE (monitorThreadRuns());
        if (c.on)
        {
            EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                              { return log.contains ("Message thread: longest stall "); },
                                              10000));
            monitor.reset();
            EXPECT_TRUE (waitForMonitorThread (false));
        }
        else
        {
            // An off monitor is no object and no thread: once what was posted meanwhile
            // has run, nothing wrote a line or carries the monitor's name.
            ASSERT_TRUE (TazuTest::pumpPosted());
            EXPECT_FALSE (log.contains ("Message thread:")) << log.allText();
            EXPECT_FALSE (monitorThreadRuns());
        }
    }
}

TEST (MessageThreadStallMonitor, GoesWhileTheMessageThreadIsBlocked)
{
    constexpr double blockMs = 100;
    LogWatch log;
    auto monitor = std::make_unique<Monitor>();
    ASSERT_TRUE (waitForMonitorThread (true));

    // A probe waits for this thread, which goes on to destroy the monitor without running
    // a message in between.
    blockMessageThread (blockMs + Monitor::probeIntervalMs);
    monitor.reset();

    const auto run = reported (log, "longest stall of the run");
    ASSERT_EQ (run.size(), 1u) << log.allText();
    EXPECT_GE (run[0], blockMs); // the probe still waiting counts
    EXPECT_TRUE (waitForMonitorThread (false));
    // The probe that waited runs now, after the monitor went.
    TazuTest::pump (100);
}

} // namespace
