/*
 * Draws a ring in place of a picture and leaves clicks and key presses to juce::Button.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Stand-in until the avatar lands: a ring-shaped button named "user menu". */
class GUI_Avatar : public juce::Button
{
public:
    GUI_Avatar() : juce::Button ({})
    {
        setButtonText ("user menu");
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        setWantsKeyboardFocus (true);
        /* A click leaves the keyboard focus where it was, while the button can still be reached by
           keyboard. */
        setMouseClickGrabsKeyboardFocus (false);
    }

    void loadPicture() { repaint(); }

    void paintButton (juce::Graphics& g, bool, bool) override
    {
        g.setColour (juce::Colour (0xff94aac2));
        /* The 2 pixel stroke is centred on its path, so insetting by 1 keeps its outer half inside
           the bounds. */
        g.drawEllipse (getLocalBounds().toFloat().reduced (1.0f), 2.0f);
    }
};
