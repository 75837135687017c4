#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace TazuGallery
{

/** The union of the screen bounds of every visible window of this process. */
juce::Rectangle<int> desktopBounds();

/** The windows of this process painted at their screen positions, back to front, into
    an image of the screen area (black where no window is). */
juce::Image captureDesktop (juce::Rectangle<int> screenArea);

/** The visible desktop windows of this process, back to front. */
juce::Array<juce::Component*> visibleWindows();

} // namespace TazuGallery
