/*
 * Slides the knob towards the toggle state in steps of 0.2 at 60 Hz, about 83 ms for a full slide.
 * buttonStateChanged starts the timer and step stops it at either end.
 */
#include "IOSToggle.h"

#include "LookAndFeel.h"

namespace Tazu
{

IOSToggle::IOSToggle (const juce::String& buttonText) : juce::ToggleButton (buttonText)
{
}

IOSToggle::~IOSToggle()
{
    stopTimer();
}

void IOSToggle::buttonStateChanged()
{
    juce::ToggleButton::buttonStateChanged();

    const float target = getToggleState() ? 1.0f : 0.0f;
    if (juce::approximatelyEqual (position, target))
        return;

    if (isShowing())
    {
        // A toggle in mid-slide needs no restart: step reads the state on each tick and turns the
        // knob round.
        if (! isTimerRunning())
            startTimerHz (60);
    }
    else
    {
        stopTimer();
        position = target;
        repaint();
    }
}

void IOSToggle::step()
{
    position = juce::jlimit (0.0f, 1.0f, position + (getToggleState() ? 0.2f : -0.2f));
    // Five steps of 0.2 do not add up to 1 exactly in floats.
    if (position > 0.999f)
        position = 1.0f;
    if (position < 0.001f)
        position = 0.0f;
    repaint();

    if (position <= 0.0f || position >= 1.0f)
        stopTimer();
}

void IOSToggle::timerCallback()
{
    step();
}

void IOSToggle::updateFocusWish()
{
    // With a look and feel of another type the focus setting stays as it was.
    if (auto* laf = dynamic_cast<LookAndFeel*> (&getLookAndFeel()))
        setWantsKeyboardFocus (laf->controlsWantKeyboardFocus());
}

void IOSToggle::lookAndFeelChanged()
{
    juce::ToggleButton::lookAndFeelChanged();
    updateFocusWish();
}

void IOSToggle::parentHierarchyChanged()
{
    juce::ToggleButton::parentHierarchyChanged();
    updateFocusWish();
}

} // namespace Tazu
