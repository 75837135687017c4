#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tazu
{

/** An on/off switch whose knob slides along a pill-shaped track; the look and feel's
    drawToggleButton draws it from position. Message thread. */
class IOSToggle : public juce::ToggleButton, private juce::Timer
{
public:
    enum ColourIds
    {
        trackOffColourId = 0x2000300,
        knobRingOnColourId = 0x2000301,
        knobRingOffColourId = 0x2000302
    };

    explicit IOSToggle (const juce::String& buttonText);
    ~IOSToggle() override;

    /** Knob position: 0 off, 1 on, in between while it slides. */
    float position = 0.0f;

    bool isSliding() const { return isTimerRunning(); }

    void buttonStateChanged() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

    /** One animation step (what each 60 Hz tick does). */
    void step();

private:
    void timerCallback() override;
    void updateFocusWish();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOSToggle)
};

} // namespace Tazu
