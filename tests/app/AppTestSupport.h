#pragma once

#include <AppInfo.h>
#include <Logging.h>
#include <TestEnvironment.h>
#include <WindowTestSupport.h>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace AppTest
{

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
        ASSERT_TRUE (TazuTest::usePrivateXServer()) << "window tests need Xvfb (tools/install-deps.sh installs it)";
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
