#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** How far an SVG document's geometry reaches, as JUCE's SVG parser would compute it
    while it builds the drawable: coordinates through the transforms and view boxes of
    the ancestors, path data with its relative steps, stroke widths and font sizes, and
    the dashes of dashed strokes. JUCE turns shape bounds into integer rectangles (a
    coordinate over 2^31 overflows) and builds every stroke and dash at parse time in
    these units, so a far-reaching document costs without bound. Any thread. */
struct SvgExtent
{
    /** Coordinates beyond this, in either direction, refuse a document. */
    static constexpr double maxCoordinate = 1.0e7;
    /** Dashes that the dashed strokes of a document may make at most. */
    static constexpr double maxDashes = 1.0e6;

    /** Empty when the document stays within the limits, else why not. Conservative: an
        estimate above what the parser computes. */
    static juce::String check (juce::XmlElement& svg);

    /** Empty unless a number in an attribute or a text would overflow JUCE's number
        reading (an exponent of more than nine digits). Checked before anything reads the
        document's numbers with JUCE. */
    static juce::String checkNumbers (const juce::XmlElement& svg);
};

} // namespace Tazu
