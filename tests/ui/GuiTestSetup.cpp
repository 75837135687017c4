// Windows in these tests run without a JUCEApplication. JUCE installs its X error
// handlers (and thread support for Xlib) only for a standalone application, and without
// them Xlib's default handler ends the process on the first harmless error that a bare
// X server without a window manager reports. Claiming to be one, before main, gives the
// tests the same X setup as the program.

#include <juce_events/juce_events.h>

namespace
{
const bool standaloneX11 = []
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return nullptr; };
    return true;
}();
} // namespace
