#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tazu
{

/** SVG from outside (logos, artwork) is read by SafeXmlReader, never by JUCE's XML reader,
    and prepared by SvgSafety before JUCE's SVG parser sees it; a text that either refuses
    gives no drawing and one log line with the reason. Embedded pictures are drawn only
    when their data decodes; linked picture files are never read; elements nested more
    than 256 deep are refused. */

/** Parses SVG text into a drawable; null when it is refused or does not parse. Message thread. */
std::unique_ptr<juce::Drawable> parseSvg (const juce::MemoryBlock& svgBytes);
std::unique_ptr<juce::Drawable> parseSvg (const juce::String& svgText);

/** Draws SVG text into a cleared ARGB image of width x height, fitted with its
    proportions kept and centred. Any thread: the drawing runs under the message-manager
    lock (drawables are components). Gives a null image when the text is refused or does
    not parse, the size is empty, or the calling thread is asked to exit while it waits
    for the lock. From a pool job, pass the job: the wait for the lock then gives up when
    the job is told to exit (a job's exit signal does not reach its pool thread). */
juce::Image rasteriseSvg (const juce::MemoryBlock& svgBytes, int width, int height, juce::ThreadPoolJob* job = nullptr);
juce::Image rasteriseSvg (const juce::String& svgText, int width, int height);
juce::Image rasteriseSvg (const juce::String& svgText, int width, int height, juce::ThreadPoolJob* job);

} // namespace Tazu
