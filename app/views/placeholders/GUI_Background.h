#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Stand-in until the window background lands: covers its parent, paints nothing. */
class GUI_Background : public juce::Component
{
public:
    GUI_Background() { setInterceptsMouseClicks (false, false); }
    void parentSizeChanged() override
    {
        if (auto* parent = getParentComponent())
            setBounds (parent->getLocalBounds());
    }
};
