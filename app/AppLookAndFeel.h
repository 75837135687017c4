#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The application's look and feel; the views' own look and feel takes this place
    once it exists. */
using AppLookAndFeel = juce::LookAndFeel_V4;
