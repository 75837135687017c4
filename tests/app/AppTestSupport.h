#pragma once

#include <AppInfo.h>
#include <Logging.h>
#include <TestEnvironment.h>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <dlfcn.h>

namespace AppTest
{

/** Outside a standalone application JUCE leaves Xlib's default error handler in place,
    which ends the process on the harmless errors a server without window manager
    reports (atoms no window manager has made). Tests that open windows ignore them,
    as the application does. */
inline void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    static const bool installed = []
    {
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
            if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
                return set ([] (void*, void*)
                            { return 0; }),
                       true;
        return false;
    }();
    juce::ignoreUnused (installed);
}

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
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "window tests run under Xvfb (xvfb-run -a)";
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
