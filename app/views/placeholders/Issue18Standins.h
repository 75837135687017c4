#pragma once

// Stand-ins for the content views until the palette lands; removed with it.
#include <juce_graphics/juce_graphics.h>

struct GuiPalette
{
    static inline const juce::Colour primaryText { 0xff94aac2u };
};
