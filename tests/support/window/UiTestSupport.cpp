/*
 * Shows a component as a desktop window of its own and drives it by two routes. Real clicks and
 * keys go out through the system and arrive as later messages, so those helpers run the message
 * loop before they return. Made-up mouse events and direct key presses stay inside the process and
 * need no loop.
 */
#include "UiTestSupport.h"

#include "RealInput.h"
#include "TestEnvironment.h"
#include "WindowTestSupport.h"

namespace TazuUiTest
{

// Keeps only a reference, so the component must outlive this object. The bounds are set before the
// component goes onto the desktop, so its window is created at the requested size.
TestWindow::TestWindow (juce::Component& c, int width, int height) : content (c)
{
    content.setBounds (40, 40, width, height);
    content.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    content.setVisible (true);
}

TestWindow::~TestWindow()
{
    content.removeFromDesktop();
}

// The two waits run one after the other with 5 s each, so a call that needs focus can take about
// 10 s before it gives false.
bool TestWindow::waitUntilShowing (bool needFocus)
{
    if (! TazuTest::pumpUntil ([this]
                               { return content.isShowing(); },
                               5000))
        return false;
    if (needFocus)
    {
        content.toFront (true);
        return TazuTest::pumpUntil ([this]
                                    {
                                        // The peer is looked up again on each check, so no pointer
                                        // to it is held while messages run.
                                        auto* peer = content.getPeer();
                                        return peer != nullptr && peer->isFocused(); },
                                    5000);
    }
    TazuTest::pump (50);
    return true;
}

void saveSnapshot (juce::Component& component, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("TAZU_UI_SHOTS", {});
    if (folder.isEmpty())
        return;

    TazuTest::writePng (component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f),
                        juce::File (folder).getChildFile (name + ".png"));
}

juce::MouseEvent mouseEventAt (juce::Component& component,
                               juce::Point<int> position,
                               juce::ModifierKeys modifiers,
                               int clicks,
                               bool wasDragged)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // The same position and time serve for the event and for its mouse-down, so the drag distance
    // is zero even when wasDragged is true.
    return juce::MouseEvent (source,
                             position.toFloat(),
                             modifiers,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY,
                             &component,
                             &component,
                             now,
                             position.toFloat(),
                             now,
                             clicks,
                             wasDragged);
}

void realClick (juce::Point<int> screen, int clicks, int button)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Taken before any input is sent, as the wait below recognises the new press by a changed
    // time.
    const auto before = source.getLastMouseDownTime();

    TazuTest::realPointerMove (screen);
    pump (50);
    TazuTest::realPointerClick (button, clicks);

    // Wait until the press and release have been handled.
    TazuTest::pumpUntil (
        [&]
        {
            // The first press of a double click already changes the time, so for clicks = 2 the
            // wait also needs the click count to reach 2. Not dragging means that the button is up
            // again.
            return source.getLastMouseDownTime() != before && ! source.isDragging()
                   && (clicks == 1 || source.getNumberOfMultipleClicks() >= clicks);
        },
        3000);
    pump (50);
}

void realKey (const juce::String& keyName)
{
    TazuTest::realKeyStroke (keyName);
    // No particular effect of a key is known here to wait for, so the loop runs for a fixed time.
    pump (100);
}

bool pressKey (juce::Component& target, const juce::KeyPress& key)
{
    // Goes from the target up through its parents and stops at the first one that uses the key.
    for (auto* c = &target; c != nullptr; c = c->getParentComponent())
        if (c->keyPressed (key))
            return true;
    return false;
}

} // namespace TazuUiTest
