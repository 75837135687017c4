#pragma once

#include "TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace TazuUiTest
{

/** A top-level window on the (Xvfb) desktop holding one component. */
class TestWindow
{
public:
    explicit TestWindow (juce::Component& content, int width = 800, int height = 600);
    ~TestWindow();

    juce::Component& getContent() noexcept { return content; }

    /** Waits until the window is showing and, when asked, has the keyboard focus. */
    bool waitUntilShowing (bool needFocus = false);

private:
    juce::Component& content;
};

/** Writes a snapshot of the component to $TAZU_UI_SHOTS/name.png when that variable is set. */
void saveSnapshot (juce::Component& component, const juce::String& name);

/** A mouse event at a position of a component, from the main mouse source. */
juce::MouseEvent mouseEventAt (juce::Component& component,
                               juce::Point<int> position,
                               juce::ModifierKeys modifiers,
                               int clicks = 1,
                               bool wasDragged = false);

/** Real pointer clicks, waited for until the window handled them, and key strokes
    (RealInput.h). */
void realClick (juce::Point<int> screenPosition, int clicks = 1, int button = 1);
void realKey (const juce::String& keyName);

using TazuTest::pump;

/** Sends a key press to the focused component's chain, as the peer does. */
bool pressKey (juce::Component& target, const juce::KeyPress& key);

} // namespace TazuUiTest
