#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The window's background behind the content: a glow from the top-left corner into
    the content colour. Opaque and buffered. Message thread. */
class GUI_Background : public juce::Component
{
public:
    GUI_Background();

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_Background)
};
