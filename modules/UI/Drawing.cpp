/*
 * Builds rounded boxes, fills and outlines them, and measures, wraps and draws text. Fill and
 * outline choose their shape alike: plain rectangle, ellipse, or a path with selected corners.
 * drawWrappedText() measures with textWidth(), draws a single row when the text fits, and
 * otherwise stacks the lines from wrapTextLines(). No state is kept between calls.
 */
#include "Drawing.h"

namespace Tazu
{

juce::Path roundedRectangle (juce::Rectangle<float> area, float cornerRadius, int cornerFlags)
{
    juce::Path p;
    p.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), cornerRadius, cornerRadius, (cornerFlags & topLeftCorner) != 0, (cornerFlags & topRightCorner) != 0, (cornerFlags & bottomLeftCorner) != 0, (cornerFlags & bottomRightCorner) != 0);
    return p;
}

namespace
{
    bool isCircle (juce::Rectangle<float> area, float cornerRadius, int cornerFlags)
    {
        return cornerFlags == allCorners && juce::approximatelyEqual (cornerRadius, area.getWidth() / 2.0f)
               && juce::approximatelyEqual (cornerRadius, area.getHeight() / 2.0f);
    }
} // namespace

void fillAndOutline (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour fillColour, float cornerRadius, int cornerFlags, juce::Colour outlineColour, float outlineThickness)
{
    if (! fillColour.isTransparent())
    {
        g.setColour (fillColour);
        if (cornerFlags == 0 || cornerRadius <= 0.1f)
            g.fillRect (area);
        else if (isCircle (area, cornerRadius, cornerFlags))
            g.fillEllipse (area);
        else
            g.fillPath (roundedRectangle (area, cornerRadius, cornerFlags));
    }

    // The stroke's centre line runs half a thickness inside the edge, so its radius shrinks by as
    // much. For a 20 x 20 area, radius 10 and thickness 2, drawOutline() gets radius 9 and strokes
    // an 18 x 18 path, which is again a circle.
    drawOutline (g, area, cornerRadius - outlineThickness / 2.0f, outlineColour, outlineThickness, cornerFlags);
}

void drawOutline (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, juce::Colour colour, float thickness, int cornerFlags)
{
    if (colour.isTransparent() || thickness < 0.01f)
        return;

    g.setColour (colour);

    if (cornerRadius < 0.1f || cornerFlags == 0)
    {
        g.drawRect (area, thickness);
        return;
    }

    const auto half = thickness / 2.0f;
    // A stroke is centred on its path, so the path moves in by half the thickness to keep the line
    // inside the area.
    const juce::Rectangle<float> reduced (area.getX() + half, area.getY() + half, juce::jmax (0.0f, area.getWidth() - thickness), juce::jmax (0.0f, area.getHeight() - thickness));

    if (isCircle (area, cornerRadius, cornerFlags))
        g.drawEllipse (reduced, thickness);
    else
        g.strokePath (roundedRectangle (reduced, cornerRadius, cornerFlags), juce::PathStrokeType (thickness));
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // The -1 takes in the glyphs up to the end, and true counts whitespace, so a trailing space
    // adds to the width.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

juce::StringArray wrapTextLines (const juce::Font& font, const juce::String& text, float width)
{
    juce::StringArray lines;
    juce::String current;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        // The first character of a line goes in unmeasured, so a width smaller than one glyph
        // still makes progress, one character a line.
        if (current.isEmpty())
        {
            current += juce::String::charToString (c);
            continue;
        }

        if (textWidth (font, current + juce::String::charToString (c)) >= width)
        {
            // The line ends after its last space or hyphen and the rest moves down. If "ab cd"
            // becomes too wide with its last letter, "ab" is added, "c" stays in current and the d
            // is appended to it. Without a break point, the whole of current becomes the line.
            const int breakAt = juce::jmax (current.lastIndexOfChar (' '), current.lastIndexOfChar ('-'));
            juce::String ended;
            if (breakAt >= 0)
            {
                ended = current.substring (0, breakAt + 1);
                current = current.substring (breakAt + 1);
            }
            else
            {
                ended = current;
                current.clear();
            }
            lines.add (ended.trim());
        }

        current += juce::String::charToString (c);
    }

    // Added even when empty, so empty text yields one empty line.
    lines.add (current);
    return lines;
}

void drawWrappedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification, float lineSpacing)
{
    const auto font = g.getCurrentFont();

    if (textWidth (font, text) < area.getWidth())
    {
        g.drawText (text, area, justification, false);
        return;
    }

    const auto lines = wrapTextLines (font, text, area.getWidth());
    const float lh = font.getAscent() * lineSpacing;
    const float total = (float) lines.size() * lh;

    if (justification.testFlags (juce::Justification::verticallyCentred))
    {
        // A block taller than the area is centred all the same and spills over both edges: 36 in a
        // height of 30 starts 3 above the top.
        area.setY (area.getY() + (area.getHeight() - total) / 2.0f);
        area.setHeight (total);
    }
    else if (justification.testFlags (juce::Justification::bottom))
    {
        const auto h = juce::jmin (area.getHeight(), total);
        area.setY (area.getY() + area.getHeight() - h);
        area.setHeight (h);
    }
    else
    {
        area.setHeight (juce::jmin (area.getHeight(), total));
    }

    const auto rowJustification = juce::Justification (justification.getOnlyHorizontalFlags()
                                                       | juce::Justification::verticallyCentred);
    for (const auto& line : lines)
    {
        // Rows past the bottom get only the height that is left, down to zero.
        const auto row = area.removeFromTop (juce::jmin (lh, area.getHeight()));
        g.drawText (line, row, rowJustification, false);
    }
}

} // namespace Tazu
