#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** Prepares an SVG element tree from outside for JUCE's SVG parser, which follows
    references without end (a "use" of itself, a clip path whose content is clipped by
    itself), takes the size of an embedded picture from its attributes, and looks every
    reference up by walking the whole tree.

    It removes what cannot be drawn safely but may be left out (pictures that do not
    decode, linked picture files, clip-path content other than shapes), and refuses a
    document that has reference loops or chains, pictures over the pixel budget, or more
    work for the parser than the budget allows. Any thread (the tree is the caller's). */
struct SvgSafety
{
    /** Empty when the tree may go to juce::Drawable::createFromSVG, else why not. */
    static juce::String prepare (juce::XmlElement& svg);

    /** Work units (elements visited, bytes scanned) the parser may spend on a document. */
    static constexpr double maxParserWork = 2.0e8;
    /** Links followed from one "use" before the element drawn. */
    static constexpr int maxReferenceChain = 8;
    /** Side of a picture as its attributes set it, in pixels. */
    static constexpr float maxPictureSide = 8192.0f;
    /** Pictures in one document (each is decoded and written again as a clean PNG). */
    static constexpr int maxPictures = 256;
    /** Elements directly in one clip path. */
    static constexpr int maxClipPathElements = 256;
};

} // namespace Tazu
