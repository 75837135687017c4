#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The sidebar's settings button: cog wheel and caption. Message thread. */
class GUI_SettingsButton : public juce::TextButton
{
public:
    explicit GUI_SettingsButton (const juce::String& caption);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_SettingsButton)
};
