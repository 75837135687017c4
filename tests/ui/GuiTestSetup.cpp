// Windows in these tests run without a JUCEApplication. JUCE installs its X error
// handlers (and thread support for Xlib) only for a standalone application, and without
// them Xlib's default handler ends the process on the first harmless error that a bare
// X server without a window manager reports. Claiming to be one, before main, gives the
// tests the same X setup as the program.

//
// At the end of the process, component animations still running (a drag image gliding
// back) are ended while the display is open: JUCE would otherwise delete their windows
// after it closed the display.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
const bool standaloneX11 = []
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return nullptr; };
    return true;
}();

struct EndAnimations : ::testing::Environment
{
    void TearDown() override { juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false); }
};

[[maybe_unused]] auto* const endAnimations = ::testing::AddGlobalTestEnvironment (new EndAnimations());
} // namespace
