// Set-up of every process that links the window-test library (the library's link options
// pull this file in, so it runs without being called).
//
// Windows in these tests run without a JUCEApplication. JUCE installs its X error
// handlers (and thread support for Xlib) only for a standalone application, and without
// them Xlib's default handler ends the process on the first harmless error that a bare
// X server without a window manager reports. Claiming to be one, before main, gives the
// tests the same X setup as the program.
//
// The private X server starts before the first test (listing the tests starts none). At
// the end, component animations still running (a drag image gliding back) are ended
// while the display is open: JUCE would otherwise delete their windows after it closed
// the display.

#include "WindowTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct WindowTestEnvironment : ::testing::Environment
{
    void SetUp() override
    {
        ASSERT_TRUE (TazuTest::usePrivateXServer()) << "window tests need Xvfb (tools/install-deps.sh installs it)";
    }

    void TearDown() override { juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false); }
};
} // namespace

// The name the library's link options ask the linker for.
extern "C"
{
    extern const bool tazuWindowTestSetup;
}

const bool tazuWindowTestSetup = []
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return nullptr; };
    ::testing::AddGlobalTestEnvironment (new WindowTestEnvironment());
    return true;
}();
