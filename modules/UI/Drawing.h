#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tazu
{

/** Corner flags of boxes with per-corner rounding. */
enum CornerFlags
{
    topLeftCorner = 1,
    topRightCorner = 2,
    bottomRightCorner = 4,
    bottomLeftCorner = 8,
    allCorners = 15
};

/** A rounded rectangle that rounds only the corners the flags select. */
juce::Path roundedRectangle (juce::Rectangle<float> area, float cornerRadius, int cornerFlags);

/** Fills a box (plain, ellipse or rounded on the selected corners) and outlines it. */
void fillAndOutline (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour fillColour, float cornerRadius, int cornerFlags, juce::Colour outlineColour, float outlineThickness);

/** Outlines a box inside its area; nothing for a transparent colour or a hairline below 0.01. */
void drawOutline (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, juce::Colour colour, float thickness, int cornerFlags);

/** Splits text into lines that fit the width, breaking after spaces and hyphens. */
juce::StringArray wrapTextLines (const juce::Font& font, const juce::String& text, float width);

/** Draws word-wrapped text in the context's current font. */
void drawWrappedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification, float lineSpacing);

/** Width of text laid out on one line in the font. */
float textWidth (const juce::Font& font, const juce::String& text);

} // namespace Tazu
