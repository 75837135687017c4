// The real program under Xvfb: started as a process, driven through the X server the
// way a user drives it (the window is moved, its close button clicked).

#include "AppTestSupport.h"

#include <DorvoApplication.h>
#include <SettingsKeys.h>

#include <csignal>

namespace
{
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (5000);
    return output.trim();
}

bool waitFor (std::function<bool()> condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (50);
    }
    return true;
}

struct Geometry
{
    int x = -1, y = -1, width = 0, height = 0;
};

Geometry geometryOf (const juce::String& window)
{
    Geometry g;
    for (auto& line : juce::StringArray::fromLines (run ({ "xdotool", "getwindowgeometry", "--shell", window })))
    {
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
        if (line.startsWith ("X="))
            g.x = value;
        else if (line.startsWith ("Y="))
            g.y = value;
        else if (line.startsWith ("WIDTH="))
            g.width = value;
        else if (line.startsWith ("HEIGHT="))
            g.height = value;
    }
    return g;
}

class ProgramTest : public AppTest::Fixture
{
protected:
    void SetUp() override
    {
        AppTest::Fixture::SetUp();
        if (run ({ "xdotool", "version" }).isEmpty())
            FAIL() << "xdotool is needed (tools/install-deps.sh installs it)";
    }

    /** Starts the program and returns its window's id once it is mapped. The shell
        prints the program's process id first, so only its own window is found. */
    juce::String startProgram (juce::ChildProcess& process, int* processId = nullptr)
    {
        EXPECT_TRUE (process.start (juce::StringArray { "/bin/sh", "-c", "echo $$; exec \"$0\" >/dev/null", TAZU_DORVO_EXECUTABLE },
                                    juce::ChildProcess::wantStdOut));
        juce::String pid;
        char c = 0;
        while (process.readProcessOutput (&c, 1) == 1 && c != '\n')
            pid << c;
        if (processId != nullptr)
            *processId = pid.getIntValue();

        juce::String window;
        waitFor (
            [&]
            {
                window = run ({ "xdotool", "search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Tazu Dorvo 3\\.1\\.8$" })
                             .upToFirstOccurrenceOf ("\n", false, false);
                return window.isNotEmpty();
            },
            15000);
        // Moves made while the first messages after mapping run can be lost to the
        // framework's own placement of the new window; a person never moves it that fast.
        juce::Thread::sleep (500);
        return window;
    }

    /** Clicks the window's own close button (right end of its 26-pixel title bar). */
    static void clickClose (const juce::String& window)
    {
        const auto g = geometryOf (window);
        run ({ "xdotool", "windowraise", window });
        run ({ "xdotool", "mousemove", "--window", window, juce::String (g.width - 20), "13", "click", "1" });
    }

    /** Clicks the close button until the program ends; a click that arrives while a freshly
        mapped window is still settling (seen on a loaded machine) is simply repeated. */
    static bool quitThroughCloseButton (const juce::String& window, juce::ChildProcess& process)
    {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            clickClose (window);
            if (process.waitForProcessToFinish (3000))
                return true;
        }
        return false;
    }
};
} // namespace

TEST_F (ProgramTest, WindowPlacementSurvivesQuittingThroughTheCloseButton)
{
    juce::ChildProcess first;
    AppTest::KillOnExit firstReaper (first);
    const auto window = startProgram (first);
    ASSERT_TRUE (window.isNotEmpty());
    EXPECT_EQ (run ({ "xdotool", "getwindowname", window }), "Tazu Dorvo 3.1.8");

    run ({ "xdotool", "windowmove", window, "300", "60" });
    ASSERT_TRUE (waitFor ([&]
                          { return geometryOf (window).x == 300; },
                          5000));
    juce::Thread::sleep (1500); // let the program see the move, also on a loaded machine

    ASSERT_TRUE (quitThroughCloseButton (window, first)) << "the close button did not quit the program";
    EXPECT_EQ (first.getExitCode(), 0u);

    Tazu::JsonFile settings (dataFile ("settings.json"));
    const auto stored = Tazu::Settings::read (settings, Tazu::Settings::windowPos);
    EXPECT_TRUE (stored.startsWith ("300 60 ")) << stored;

    // The start-up lines reached this run's log file.
    const auto logs = dataFile ("log").findChildFiles (juce::File::findFiles, false, "*.txt");
    ASSERT_EQ (logs.size(), 1);
    const auto log = logs[0].loadFileAsString();
    EXPECT_TRUE (log.contains ("INFO - Tazu Dorvo 3.1.8 (curl ")) << log;
    EXPECT_TRUE (log.contains ("INFO - Computer Name: " + juce::SystemStats::getComputerName() + "\r\n")) << log;
    EXPECT_TRUE (log.contains ("INFO - Uptime: ")) << log;

    juce::ChildProcess second;
    AppTest::KillOnExit secondReaper (second);
    const auto again = startProgram (second);
    ASSERT_TRUE (again.isNotEmpty());
    EXPECT_TRUE (waitFor ([&]
                          { return geometryOf (again).x == 300 && geometryOf (again).y == 60; },
                          5000))
        << geometryOf (again).x << "," << geometryOf (again).y;
    ASSERT_TRUE (quitThroughCloseButton (again, second)) << "the close button did not quit the program";
    EXPECT_EQ (dataFile ("log").findChildFiles (juce::File::findFiles, false, "*.txt").size(), 2);
}

TEST_F (ProgramTest, TerminationQuitsCleanlyAndKeepsThePlacement)
{
    juce::ChildProcess program;
    AppTest::KillOnExit reaper (program);
    int pid = 0;
    const auto window = startProgram (program, &pid);
    ASSERT_TRUE (window.isNotEmpty());
    ASSERT_GT (pid, 0);

    run ({ "xdotool", "windowmove", window, "250", "40" });
    ASSERT_TRUE (waitFor ([&]
                          { return geometryOf (window).x == 250; },
                          5000));
    juce::Thread::sleep (1500); // let the program see the move, also on a loaded machine

    ASSERT_EQ (::kill (pid, SIGTERM), 0);
    ASSERT_TRUE (program.waitForProcessToFinish (15000));
    EXPECT_EQ (program.getExitCode(), 0u);

    Tazu::JsonFile settings (dataFile ("settings.json"));
    const auto stored = Tazu::Settings::read (settings, Tazu::Settings::windowPos);
    EXPECT_TRUE (stored.startsWith ("250 40 ")) << stored;
}

TEST (StartupLines, NameCurlDateComputerAndUptime)
{
    const auto lines = DorvoApplication::startupLogLines();
    ASSERT_EQ (lines.size(), 4);
    EXPECT_TRUE (lines[0].startsWith ("Tazu Dorvo 3.1.8 (curl ")) << lines[0];
    EXPECT_TRUE (lines[0].endsWith (")"));
    EXPECT_FALSE (lines[0].contains ("-DEV"));
    EXPECT_EQ (lines[1], juce::Time::getCurrentTime().toString (true, false));
    EXPECT_EQ (lines[2], "Computer Name: " + juce::SystemStats::getComputerName());
    EXPECT_TRUE (lines[3].startsWith ("Uptime: ")) << lines[3];
    EXPECT_NE (lines[3], "Uptime: 0");
}
