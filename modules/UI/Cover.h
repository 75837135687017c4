#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tazu
{

/** A busy cover: a translucent panel with a large animated arc and a line of text below
    it. The owner sets the fields, bounds and visibility and runs the timer (each tick
    repaints the arc). Message thread. */
class Cover : public juce::Component, public juce::Timer
{
public:
    class Spinner : public juce::Component
    {
    public:
        explicit Spinner (Cover& owner) : cover (owner) {}
        void paint (juce::Graphics&) override;

    private:
        Cover& cover;
    };

    Cover();
    ~Cover() override;

    /** Radius of the two bottom corners. */
    float cornerSize = 3.0f;
    juce::Colour textColour { juce::Colour (0xfffc8152).withMultipliedAlpha (0.7f) };
    juce::Colour backgroundColour { juce::Colour (0xff202730).withMultipliedAlpha (0.5f) };
    juce::String text;
    Spinner spinner { *this };

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Cover)
};

} // namespace Tazu
