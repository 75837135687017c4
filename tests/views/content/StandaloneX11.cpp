// The windows of these tests run without a JUCEApplication. JUCE installs its X error
// handlers only for a standalone application, and Xlib's default handler ends the process
// on the first harmless error of a bare X server; claiming to be one gives the tests the
// program's X setup.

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
