#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class AppBehaviour;
class GUI_ProgressBar;
class ProductManager;
class ProgressFormatter;

/** What the queue header and the expansions header share: the download status line and
    the stop-all button's click. Message thread. */
namespace HeaderQueueStatus
{
/** "Downloading  " + downloaded + " - " + total + " // " + remaining + " // " + speed;
    "Downloading  " alone while there are no sizes yet, and without the speed part while
    no speed has been measured ("-"). */
juce::AttributedString makeStatusLine (juce::Component& header, const ProgressFormatter& formatter, juce::Colour detailColour);

/** Draws the text as juce::AttributedString::draw does, but with the runs of each line on
    one common baseline (JUCE 7's layout puts every run's top on the line's top, so the
    small runs of the status line would sit above the large one). */
void drawOnCommonBaseline (juce::Graphics& g, const juce::AttributedString& text, juce::Rectangle<float> area);

/** Shift held: toggles the queue's pause flag and nothing else. Otherwise pauses the
    queue, asks "Stop all downloads?" and on the answer resumes it, stopping every item
    with its partial files on "Stop". */
void stopAllClicked (juce::Component& origin, AppBehaviour& behaviour, ProductManager& productManager, bool shiftDown);

/** Shows the stop-all button and the bar while downloads are queued, the bar at the
    formatter's overall progress, and repaints the header. */
void updateQueueControls (juce::Component& header, juce::Component& cancelButton, GUI_ProgressBar& progressBar, const ProductManager& productManager, const ProgressFormatter& formatter);

} // namespace HeaderQueueStatus
