#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ProductManager;
class ProgressFormatter;

/** What the queue header and the expansions header share: the download status line and
    the stop-all button's click. Message thread. */
namespace HeaderQueueStatus
{
/** "Downloading  " + downloaded + " - " + total + " // " + remaining + " // " + speed. */
juce::AttributedString makeStatusLine (juce::Component& header, const ProgressFormatter& formatter, juce::Colour detailColour);

/** Shift held: toggles the queue's pause flag and nothing else. Otherwise pauses the
    queue, asks "Stop all downloads?" and on the answer resumes it, stopping every item
    with its partial files on "Stop". */
void stopAllClicked (juce::Component& origin, ProductManager& productManager, bool shiftDown);

} // namespace HeaderQueueStatus
