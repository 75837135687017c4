// The real program under Xvfb: started as a process, driven through the X server the
// way a user drives it (the window is moved, its close button clicked).

#include "AppTestSupport.h"

#include <DorvoApplication.h>
#include <ProgramDriver.h>
#include <SettingsKeys.h>

namespace
{
using TazuTest::ProgramDriver;

class ProgramTest : public AppTest::Fixture
{
protected:
    void SetUp() override
    {
        AppTest::Fixture::SetUp();
        if (! TazuTest::haveXdotool())
            FAIL() << "xdotool is needed (tools/install-deps.sh installs it)";
    }

    /** Starts the program and returns its window's id once it is painted. */
    juce::String startProgram()
    {
        EXPECT_TRUE (program.start());
        return program.waitForWindow ("^Tazu Dorvo 3\\.1\\.8$", 30000);
    }

    /** Moves the window as a person would and waits until the program has handled the
        move: the pointer's visit to the close button is handled after it. A move made
        while the framework still places a new window is undone by it, and repeated. */
    bool moveWindow (const juce::String& window, int x, int y)
    {
        const auto there = [&]
        {
            const auto g = ProgramDriver::geometryOf (window);
            return g.x == x && g.y == y;
        };
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            ProgramDriver::run ({ "xdotool", "mousemove", "0", "0" });
            ProgramDriver::run ({ "xdotool", "windowmove", window, juce::String (x), juce::String (y) });
            if (TazuTest::waitUntil (there, 10000) && program.hoverCloseButton (window) && there())
                return true;
        }
        return false;
    }

    /** Clicks the window's own close button until the program ends; a click that arrives
        while a freshly mapped window is still settling (seen on a loaded machine) is
        simply repeated. */
    bool quitThroughCloseButton (const juce::String& window)
    {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            ProgramDriver::click (window, ProgramDriver::geometryOf (window).width - TazuTest::Spot::closeFromRight, TazuTest::Spot::closeY);
            if (program.waitForExit (3000))
                return true;
        }
        return false;
    }

    /** The program runs in this test process's own home, so its data folder is the
        fixture's. */
    ProgramDriver program { juce::File (TAZU_DORVO_EXECUTABLE), TazuTest::sandboxHome() };
};
} // namespace

TEST_F (ProgramTest, WindowPlacementSurvivesQuittingThroughTheCloseButton)
{
    const auto window = startProgram();
    ASSERT_TRUE (window.isNotEmpty());
    EXPECT_EQ (ProgramDriver::run ({ "xdotool", "getwindowname", window }), "Tazu Dorvo 3.1.8");

    ASSERT_TRUE (moveWindow (window, 300, 60)) << "the move did not reach the program";

    ASSERT_TRUE (quitThroughCloseButton (window)) << "the close button did not quit the program";
    EXPECT_EQ (program.exitCode(), 0);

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

    const auto again = startProgram();
    ASSERT_TRUE (again.isNotEmpty());
    EXPECT_TRUE (TazuTest::waitUntil ([&]
                                      { return ProgramDriver::geometryOf (again).x == 300 && ProgramDriver::geometryOf (again).y == 60; },
                                      5000))
        << ProgramDriver::geometryOf (again).x << "," << ProgramDriver::geometryOf (again).y;
    ASSERT_TRUE (quitThroughCloseButton (again)) << "the close button did not quit the program";
    EXPECT_EQ (dataFile ("log").findChildFiles (juce::File::findFiles, false, "*.txt").size(), 2);
}

TEST_F (ProgramTest, TerminationQuitsCleanlyAndKeepsThePlacement)
{
    const auto window = startProgram();
    ASSERT_TRUE (window.isNotEmpty());
    ASSERT_GT (program.processId(), 0);

    ASSERT_TRUE (moveWindow (window, 250, 40)) << "the move did not reach the program";

    program.terminate();
    ASSERT_TRUE (program.waitForExit (15000));
    EXPECT_EQ (program.exitCode(), 0);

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
