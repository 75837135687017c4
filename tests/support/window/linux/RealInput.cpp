/*
 * Turns each input into one xdotool process run to its end through runTool, whose output is
 * ignored.
 */
#include "RealInput.h"

#include "WindowTestSupport.h"

namespace TazuTest
{

void realPointerMove (juce::Point<int> screen)
{
    // With --sync xdotool waits for the pointer to move, so a following click lands there.
    runTool ({ "xdotool", "mousemove", "--sync", juce::String (screen.x), juce::String (screen.y) });
}

void realPointerButton (int button, bool down)
{
    runTool ({ "xdotool", down ? "mousedown" : "mouseup", juce::String (button) });
}

void realPointerClick (int button, int clicks)
{
    runTool ({ "xdotool", "click", "--repeat", juce::String (clicks), "--delay", "40", juce::String (button) });
}

void realKeyStroke (const juce::String& keyName)
{
    runTool ({ "xdotool", "key", keyName });
}

} // namespace TazuTest
