// The real program on the generated catalogue of 5,000 products: how long its message thread
// keeps messages (and so the user's input) waiting, idle with the grid visible, while the
// family's plug-in and all its expansions download with the grid visible, and while the grid
// scrolls during the downloads. The program's own stall monitor (TAZU_STALL_REPORT=1) logs the
// longest wait of every second; the bench reads those lines per phase and prints their median,
// p99 and longest, the longest while downloading against the goal of 50 ms, and the longest
// of the start-up (sign-in, catalogue and its checks, until the log stays still); and the
// unattended "--install_all" of all 5,000 products: the longest stall from its launch until
// the batch has queued everything and the downloads have run for a few seconds. Asserts only
// that it could measure. Run:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/journeys/tazu_bench_program_stalls

#include "JourneyDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using namespace Journeys;

constexpr double goalMs = 50.0;
constexpr int trickleBytesPerSecond = 40000;

/** One second's report of the program's stall monitor. */
struct Report
{
    juce::String clock; // the log line's time of day
    double ms = 0;
};

/** The monitor's per-second reports in the program's log, oldest first. */
std::vector<Report> reportsIn (const juce::String& logText)
{
    static const juce::String marker = "INFO - Message thread: longest stall ";
    std::vector<Report> reports;
    for (const auto& line : juce::StringArray::fromLines (logText))
    {
        const auto at = line.indexOf (marker);
        if (at < 0)
            continue;
        const auto figure = line.substring (at + marker.length()).upToFirstOccurrenceOf (" ms", false, false);
        if (figure.isNotEmpty() && figure.containsOnly ("0123456789."))
            reports.push_back ({ line.upToFirstOccurrenceOf (": ", false, false), figure.getDoubleValue() });
    }
    return reports;
}

juce::String loadAverage()
{
    return juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false)
           + " " + juce::File ("/proc/loadavg").loadFileAsString().fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
}

int countOf (const juce::String& text, const juce::String& fragment)
{
    int n = 0;
    for (int at = text.indexOf (fragment); at >= 0; at = text.indexOf (at + 1, fragment))
        ++n;
    return n;
}

class ProgramStalls : public JourneyFixture
{
protected:
    TazuService::TestService::Options serviceOptions() override
    {
        TazuService::TestService::Options options;
        TazuService::Catalogue::GenerateOptions generate; // 5,000 products in 50 families
        generate.files = 20000;
        options.catalogue = TazuService::Catalogue::generate (generate);
        return options;
    }

    void TearDown() override
    {
        // The program's log beside the screenshots, to find the moments of the stalls.
        juce::File (TAZU_JOURNEY_SCREENSHOTS).getChildFile ("11-program-log.txt").replaceWithText (program.logText());
        JourneyFixture::TearDown();
    }

    /** Runs the action (or waits) for the time and prints the figures of the reports that
        arrived meanwhile; returns them. */
    std::vector<Report> phase (const char* what, int milliseconds, std::function<void()> action = {})
    {
        const auto logBefore = program.logText();
        const auto first = reportsIn (logBefore).size();
        const auto completedBefore = countOf (logBefore, "Download completed successfully");
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
        {
            if (action)
                action();
            else
                juce::Thread::sleep (100);
        }
        juce::Thread::sleep (1100); // the report of the last second
        const auto logAfter = program.logText();
        const auto all = reportsIn (logAfter);
        std::vector<Report> reports (all.begin() + (long) std::min (first, all.size()), all.end());
        if (reports.empty())
        {
            std::printf ("%-34s no reports\n", what);
            return reports;
        }

        std::vector<double> ms;
        for (const auto& r : reports)
            ms.push_back (r.ms);
        std::sort (ms.begin(), ms.end());
        const auto longest = std::max_element (reports.begin(), reports.end(), [] (const Report& a, const Report& b)
                                               { return a.ms < b.ms; });
        std::printf ("%-34s %3zu s  median %6.1f ms  p99 %6.1f ms  longest %7.1f ms (at %s)  downloads completed %d  [load %s]\n",
                     what,
                     ms.size(),
                     ms[ms.size() / 2],
                     ms[std::min (ms.size() - 1, ms.size() * 99 / 100)],
                     longest->ms,
                     longest->clock.toRawUTF8(),
                     countOf (logAfter, "Download completed successfully") - completedBefore,
                     loadAverage().toRawUTF8());
        std::fflush (stdout);
        return reports;
    }
};

TEST_F (ProgramStalls, LongestMessageThreadStallWhileDownloadingWithTheGridVisible)
{
    std::printf ("load at start: %s\n", loadAverage().toRawUTF8());
    ASSERT_TRUE (launchSignedIn ({ { "TAZU_STALL_REPORT", "1" } })) << program.logText();
    ASSERT_TRUE (program.waitForLog ("Message thread: longest stall ", 10000)) << "the program's stall monitor wrote nothing";
    screenshot ("11-generated-catalogue");

    // The start-up checks of 5,000 products run first (they log each product missing its
    // files); the idle phase starts once the log has stayed still for three seconds.
    const auto stillLines = [this]
    {
        juce::StringArray lines;
        for (const auto& line : juce::StringArray::fromLines (program.logText()))
            if (! line.contains ("Message thread:"))
                lines.add (line);
        return lines.size();
    };
    auto lastCount = stillLines();
    auto stillSince = juce::Time::getMillisecondCounter();
    const auto settleEnd = stillSince + 120000;
    while (juce::Time::getMillisecondCounter() < settleEnd && juce::Time::getMillisecondCounter() - stillSince < 3000)
    {
        juce::Thread::sleep (250);
        if (const auto count = stillLines(); count != lastCount)
        {
            lastCount = count;
            stillSince = juce::Time::getMillisecondCounter();
        }
    }

    // The start-up: from launch until the log stayed still (the catalogue and its checks).
    {
        const auto startup = reportsIn (program.logText());
        double longest = 0;
        for (const auto& r : startup)
            longest = std::max (longest, r.ms);
        std::printf ("%-34s %3zu s  longest %7.1f ms  [load %s]\n", "start-up (sign-in to settled)", startup.size(), longest, loadAverage().toRawUTF8());
        std::printf ("  RATIO longest message-thread stall during start-up: longest / %.0f ms = %.2fx (goal <= 1.0)  [load %s]\n",
                     goalMs,
                     longest / goalMs,
                     loadAverage().toRawUTF8());
        std::fflush (stdout);
    }

    const auto idle = phase ("idle, grid visible", 10000);

    // The family's plug-in with all its expansions ("Install all"). The bodies arrive at a
    // pace (per file) that keeps the downloads going through both phases; on the local
    // service at full speed they end within a second or two.
    TazuService::Fault paced;
    paced.path = "/files/*";
    paced.body = TazuService::Fault::Body::trickle;
    paced.trickleBytesPerSecond = trickleBytesPerSecond;
    service()->addFault (paced);
    click (Spot::pluginButton);
    ASSERT_TRUE (answerDialog (true, 10000)) << "no dialog after the plug-in's button";
    ASSERT_TRUE (program.waitForLog ("Download Attempt", 30000)) << program.logText();
    const auto downloading = phase ("downloading, grid visible", 20000);
    screenshot ("11-generated-catalogue-downloading");

    // Scrolling the grid while downloading: the wheel over the cards, down and up again.
    TazuTest::ProgramDriver::run ({ "xdotool", "mousemove", "--window", window, juce::String (Spot::card[0].x), juce::String (Spot::card[0].y) });
    int step = 0;
    const auto scrolling = phase ("downloading, scrolling the grid", 10000, [&]
                                  {
                                      TazuTest::ProgramDriver::run ({ "xdotool", "click", (step++ / 10) % 2 == 0 ? "5" : "4" });
                                      juce::Thread::sleep (50); });
    screenshot ("11-generated-catalogue-scrolled");

    const auto stillQueued = ! program.logText().contains ("Download completed successfully")
                             || countOf (program.logText(), "Download Attempt") > countOf (program.logText(), "Download completed successfully");
    double longestDownloading = 0;
    for (const auto* reports : { &downloading, &scrolling })
        for (const auto& r : *reports)
            longestDownloading = std::max (longestDownloading, r.ms);
    std::printf ("  RATIO longest message-thread stall while downloading with the grid visible: longest / %.0f ms = %.2fx (goal <= 1.0)%s  [load %s]\n",
                 goalMs,
                 longestDownloading / goalMs,
                 stillQueued ? "" : " (the downloads ended before the phases did)",
                 loadAverage().toRawUTF8());
    std::fflush (stdout);

    EXPECT_FALSE (idle.empty());
    EXPECT_FALSE (downloading.empty());
    EXPECT_FALSE (scrolling.empty());
    stop();
    EXPECT_TRUE (program.logText().contains ("Message thread: longest stall of the run ")) << "the monitor did not stop with the program";
}

TEST_F (ProgramStalls, LongestMessageThreadStallWhileTheUnattendedBatchQueuesEveryProduct)
{
    std::printf ("load at start: %s\n", loadAverage().toRawUTF8());
    const auto launchedAt = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (program.start ({ "--install_all", "--username", juce::String (service().username()), "--password", juce::String (service().password()) },
                                std::nullopt,
                                { { "TAZU_STALL_REPORT", "1" } }))
        << program.logText();
    ASSERT_TRUE (program.waitForLog ("Unattended install: queued ", 600000)) << program.logText();
    const auto queuedAt = juce::Time::getMillisecondCounterHiRes();
    juce::Thread::sleep (5000); // downloads running, and the report of the last second
    const auto log = program.logText();
    program.kill();

    // The stalls once the batch has begun (it skips a plug-in or queues a download) apart
    // from those before it (sign-in, catalogue and the start-up checks the batch waits for).
    const auto reports = reportsIn (log);
    double longest = 0, longestBeforeBatch = 0;
    bool inBatch = false;
    for (const auto& line : juce::StringArray::fromLines (log))
    {
        inBatch = inBatch || line.contains ("Unattended install: skipping ") || line.contains ("Download Attempt");
        auto& longestOfPart = inBatch ? longest : longestBeforeBatch;
        for (const auto& r : reportsIn (line))
            longestOfPart = std::max (longestOfPart, r.ms);
    }
    std::printf ("%-34s %3zu s  longest %7.1f ms (before it, start-up: %.1f ms); launch to all queued %.1f s; %s  [load %s]\n",
                 "install_all, queueing everything",
                 reports.size(),
                 longest,
                 longestBeforeBatch,
                 (queuedAt - launchedAt) / 1000.0,
                 log.fromFirstOccurrenceOf ("Unattended install: queued ", true, false).upToFirstOccurrenceOf ("\n", false, false).trim().toRawUTF8(),
                 loadAverage().toRawUTF8());
    std::printf ("  RATIO longest message-thread stall during --install_all of 5,000 products: longest / %.0f ms = %.2fx (goal <= 1.0)  [load %s]\n",
                 goalMs,
                 std::max (longest, longestBeforeBatch) / goalMs,
                 loadAverage().toRawUTF8());
    std::fflush (stdout);
    EXPECT_FALSE (reports.empty()) << "the program's stall monitor wrote nothing";
}
} // namespace
