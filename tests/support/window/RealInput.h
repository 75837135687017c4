#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Input as a user gives it, through the system the windows are shown by: on an X server
    through xdotool, on Windows through SendInput. Each call returns once the input has been
    handed to the system; the windows see it on later messages. */
namespace TazuTest
{

/** Moves the pointer to a point of the screen (in JUCE's desktop coordinates). */
void realPointerMove (juce::Point<int> screenPosition);

/** Presses (down) or releases a mouse button at the pointer: 1 left, 2 middle, 3 right. */
void realPointerButton (int button, bool down);

/** Clicks a mouse button at the pointer, the given number of times, 40 ms apart. */
void realPointerClick (int button, int clicks = 1);

/** Strikes a key, named as xdotool names them ("Tab", "Return", "Down", "Home", "ctrl+a"). */
void realKeyStroke (const juce::String& keyName);

} // namespace TazuTest
