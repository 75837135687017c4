#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tazu::Shapes
{

/** Downward chevron of the combo box in a 512 x 512 box. */
const juce::Path& downChevron();
/** Check mark of ticked menu items in a 512 x 512 box. */
const juce::Path& checkMark();
/** Right chevron of sub-menu items, 256 wide and 512 high. */
const juce::Path& rightChevron();

} // namespace Tazu::Shapes
