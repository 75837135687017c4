#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tazu
{

/** Parses SVG text into a drawable with the same checks as rasteriseSvg (nesting, pictures);
    null when it does not parse or nests too deep. Message thread. */
std::unique_ptr<juce::Drawable> parseSvg (const juce::String& svgText);

/** Draws SVG text into a cleared ARGB image of width x height, fitted with its
    proportions kept and centred. Any thread: the drawing runs under the message-manager
    lock (drawables are components). Gives a null image when the text does not parse,
    the size is empty, or the calling thread is asked to exit while it waits for the lock.
    Embedded pictures are drawn only when their data decodes; linked picture files are
    never read; a text nesting its elements more than 256 deep gives a null image. */
juce::Image rasteriseSvg (const juce::String& svgText, int width, int height);

/** The same from a pool job: the wait for the message-manager lock gives up when the job
    is told to exit (a job's exit signal does not reach its pool thread). */
juce::Image rasteriseSvg (const juce::String& svgText, int width, int height, juce::ThreadPoolJob* job);

} // namespace Tazu
