#pragma once

#include <AppInfo.h>
#include <Logging.h>
#include <TestEnvironment.h>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace AppTest
{

/** Outside a standalone application JUCE leaves Xlib's default error handler in place,
    which ends the process on the harmless errors a server without window manager
    reports (atoms no window manager has made). Tests that open windows ignore them,
    as the application does. */
void ignoreXErrors();

/** Points DISPLAY at a private X server (Xvfb, 1920 x 1080) for this test process, started
    on the first call and ended within a second of the process, so window tests depend
    neither on the caller's screen size nor on other tests' windows. False when no server
    could be started. */
bool usePrivateXServer();

/** Ends a child process that a failed test left running. */
struct KillOnExit
{
    explicit KillOnExit (juce::ChildProcess& p) : process (p) {}
    ~KillOnExit()
    {
        if (process.isRunning())
            process.kill();
    }
    juce::ChildProcess& process;
};

/** Starts every test with no application data and no log, and ends it the same way. */
class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (usePrivateXServer()) << "window tests need Xvfb (tools/install-deps.sh installs it)";
        ignoreXErrors();
        AppInfo::applicationDataFolder().deleteRecursively();
        Tazu::Logging::deleteInstance();
    }

    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        Tazu::Logging::deleteInstance();
        AppInfo::applicationDataFolder().deleteRecursively();
    }

    static juce::File dataFile (const juce::String& relative)
    {
        return AppInfo::applicationDataFolder().getChildFile (relative);
    }
};

} // namespace AppTest
