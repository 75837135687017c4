#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A thin rounded bar of a progress value. Owners set the fields and repaint.
    Message thread. */
class GUI_ProgressBar : public juce::Component
{
public:
    GUI_ProgressBar();

    /** The unfilled part. */
    juce::Colour trackColour;
    /** 0.0 to 1.0; a larger value is cut by the bar's outline. */
    double progress = 0.0;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_ProgressBar)
};
