#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A title-bar button of the application's window: a white shape, over a fill of
    its colour while the mouse is over it. Message thread. */
class OS_DocumentWindowButton : public juce::Button
{
public:
    OS_DocumentWindowButton (const juce::String& name, juce::Colour colour, const juce::Path& normalShape, const juce::Path& toggledShape);

    /** Side of the shape's square as a fraction of the button's height. */
    static constexpr float shapeProportion = 0.34f;

    juce::Colour colour;
    juce::Path normalShape;
    juce::Path toggledShape;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OS_DocumentWindowButton)
};
