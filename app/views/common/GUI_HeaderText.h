#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The large title of a view or page, left-aligned, ending in an ellipsis when it
    does not fit. Message thread. */
class GUI_HeaderText : public juce::Label
{
public:
    static constexpr int fontWeight = 500;
    static constexpr float fontHeight = 40.0f;

    GUI_HeaderText (const juce::String& componentName = {}, const juce::String& labelText = {});

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_HeaderText)
};
