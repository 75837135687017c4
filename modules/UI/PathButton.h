#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tazu
{

/** A button that shows only an icon (an icon spec), filled in a colour of the look and
    feel, optionally on a rounded background. Message thread. */
class PathButton : public juce::Button
{
public:
    enum ColourIds
    {
        iconColourId = 0x3000300,
        iconOverColourId = 0x3000301,
        backgroundColourId = 0x3000302,
        backgroundOverColourId = 0x3000303,
        iconOnColourId = 0x3000304,
        iconOnOverColourId = 0x3000305,
        backgroundOnColourId = 0x3000306,
        backgroundOnOverColourId = 0x3000307
    };

    PathButton (const juce::String& iconSpec, float marginProportion, bool squareIcon);

    /** Called on every click with the click's modifier keys. */
    std::function<void (const juce::ModifierKeys&)> onClickWithModifiers;
    juce::String iconSpec;
    /** Drawn while toggled on; the normal icon when empty. */
    juce::String toggledIconSpec;
    /** Margin round the icon as a fraction of the height. */
    float marginProportion = 0.0f;
    /** Negative: absolute radius in pixels; positive: fraction of half the height. */
    float cornerSize = 1.0f;
    /** Icon area: a square of the height at the left edge, else the whole button. */
    bool squareIcon = false;
    float disabledBrightness = 0.375f;
    float disabledSaturation = 0.0f;
    juce::RectanglePlacement placement;

    /** The rectangle the icon is fitted into. */
    juce::Rectangle<float> getIconArea() const;

    void clicked (const juce::ModifierKeys& modifiers) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;
    void enablementChanged() override;

private:
    juce::Colour adjusted (juce::Colour c) const;
    juce::Colour colourFor (int colourId) const;
    void updateFocusWish();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PathButton)
};

} // namespace Tazu
