#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A rounded button showing its icon, or its name when it has no icon. Owners set the
    colours and the icon and react to clicks. Message thread. */
class GUI_Button : public juce::Button
{
public:
    static constexpr float cornerSize = 4.0f;
    static constexpr float maxIconSize = 20.0f;
    static constexpr int fontWeight = 500;
    static constexpr float fontHeight = 15.0f;

    explicit GUI_Button (const juce::String& name = {});

    juce::Colour backgroundColour;
    juce::Colour foregroundColour;
    /** Drawn instead of the text when not empty. */
    juce::Path icon;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_Button)
};
