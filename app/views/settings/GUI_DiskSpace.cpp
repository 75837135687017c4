/*
 * Draws a bar of how a drive's space is shared out, with a legend below it. Setting the folder or
 * a segment only stores the value, marks the volume figures stale and asks for a repaint; the next
 * paint reads the volume once and keeps the result. The same static calculations serve the
 * painting and the tooltip, so both agree on what counts as other files. They take all their input
 * as parameters and touch no component state.
 */
#include "GUI_DiskSpace.h"

#include "views/common/LookAndFeelFonts.h"
#include "views/style/GuiPalette.h"

#include <SystemProbes.h>

namespace
{
juce::String sizeText (juce::int64 bytes)
{
    return formatSize (bytes, 1000, 1, true);
}

juce::Colour otherColour() { return GuiPalette::primaryText.withAlpha (0.33f); }
juce::Colour freeColour() { return GuiPalette::primaryText.withAlpha (0.07f); }
juce::Colour textColour() { return GuiPalette::primaryText.withAlpha (0.8f); }
} // namespace

GUI_DiskSpace::GUI_DiskSpace (AppBehaviour& behaviourIn) : behaviour (behaviourIn) {}
GUI_DiskSpace::~GUI_DiskSpace() = default;

void GUI_DiskSpace::setFolder (const juce::File& newFolder)
{
    JUCE_ASSERT_MESSAGE_THREAD
    folder = newFolder;
    // The volume is not read here: several changes before the next paint cost a single read.
    stale = true;
    repaint();
}

void GUI_DiskSpace::setSegment (const juce::String& key, juce::int64 bytes)
{
    JUCE_ASSERT_MESSAGE_THREAD
    segments[key] = bytes;
    stale = true;
    repaint();
}

void GUI_DiskSpace::readVolumeIfStale()
{
    if (! stale)
        return;
    volume = behaviour.volumeSize (folder);
    stale = false;
}

juce::Colour GUI_DiskSpace::segmentColour (const juce::String& key)
{
    // The first letter picks the hue, whatever its case: "a" keeps the base hue, "n" turns it by
    // 13/26, half a circle. Characters below "a", such as digits, give a negative turn that is
    // brought back into 0 to 1, so "7" ends at about 0.38. Families sharing a first letter share a
    // colour.
    const auto c = (int) key.toLowerCase()[0];
    auto turn = std::fmod ((float) (c - 'a') / 26.0f, 1.0f);
    if (turn < 0.0f)
        turn += 1.0f;
    return GuiPalette::diskSegment.withRotatedHue (turn);
}

juce::int64 GUI_DiskSpace::otherBytes (const std::map<juce::String, juce::int64>& segments, const Volume& volume)
{
    // Negative sizes count as nothing. The result is held at 0 because family sizes and volume
    // figures are measured separately and may add up to more than the used space.
    juce::int64 families = 0;
    for (const auto& [key, bytes] : segments)
        families += juce::jmax ((juce::int64) 0, bytes);
    return juce::jmax ((juce::int64) 0, volume.totalBytes - volume.freeBytes - families);
}

GUI_DiskSpace::Geometry GUI_DiskSpace::layout (const std::map<juce::String, juce::int64>& segments, const Volume& volume, float width)
{
    Geometry geometry;
    width = juce::jmax (0.0f, width);
    // Without a total there is nothing to divide by: the free part takes the whole width and its
    // text is left out.
    if (volume.totalBytes <= 0)
    {
        geometry.sizesAvailable = false;
        geometry.freeWidth = width;
        return geometry;
    }

    const auto share = [&] (juce::int64 bytes)
    { return (float) ((double) bytes * (double) width / (double) volume.totalBytes); };

    // Parts are laid from left to right, each taking from what remains. With 1000 GB in total, 400
    // GB free, families of 300 and 100 GB and a width of 200, the families get 60 and 20, other
    // files 40 and free space the last 80.
    float x = 0.0f, remaining = width;
    for (const auto& [key, bytes] : segments)
    {
        if (bytes <= 0)
            continue;
        // A tiny family still gets 2 pixels, at the cost of the parts after it; the limit to the
        // remaining width keeps the bar from overrunning.
        const auto w = juce::jmin (juce::jmax (share (bytes), minSegmentWidth), remaining);
        geometry.segments.push_back ({ key, x, w });
        x += w;
        remaining -= w;
    }

    geometry.otherX = x;
    geometry.otherWidth = juce::jmin (share (otherBytes (segments, volume)), remaining);
    geometry.freeX = x + geometry.otherWidth;
    // Free space takes whatever is left rather than its own share, so the parts always fill the
    // width exactly.
    geometry.freeWidth = remaining - geometry.otherWidth;
    return geometry;
}

juce::String GUI_DiskSpace::describe (const std::map<juce::String, juce::int64>& segments, const Volume& volume)
{
    juce::String text;
    for (const auto& [key, bytes] : segments)
        text << key << ": " << sizeText (bytes) << "\n";

    if (volume.totalBytes <= 0)
        return text + "Drive sizes are unavailable";

    return text + "Other Files: " + sizeText (otherBytes (segments, volume)) + "\n" + "Free Space: " + sizeText (volume.freeBytes);
}

void GUI_DiskSpace::paint (juce::Graphics& g)
{
    readVolumeIfStale();

    const auto bounds = getLocalBounds().toFloat();
    const auto b = juce::jmin (bounds.getHeight(), barHeight);
    const auto geometry = layout (segments, volume, bounds.getWidth());
    g.setFont (fontFor (*this, fontWeight, fontHeight));

    {
        // The rounded clip gives the plain rectangles the bar's corners; it ends with this block
        // so that the legend is not cut.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), b, barCorner, barCorner);
        g.reduceClipRegion (clip);

        for (const auto& segment : geometry.segments)
        {
            g.setColour (segmentColour (segment.key));
            g.fillRect (bounds.getX() + segment.x, bounds.getY(), segment.width, b);
        }

        g.setColour (otherColour());
        g.fillRect (bounds.getX() + geometry.otherX, bounds.getY(), geometry.otherWidth, b);

        const juce::Rectangle<float> freeArea (bounds.getX() + geometry.freeX, bounds.getY(), geometry.freeWidth, b);
        g.setColour (freeColour());
        g.fillRect (freeArea);
        if (geometry.sizesAvailable)
        {
            g.setColour (textColour());
            g.drawText (sizeText (volume.freeBytes), freeArea, juce::Justification::centred, false);
        }
    }

    // The legend sits at the bottom and gets only the height the bar leaves: in a component no
    // taller than the bar it is empty.
    auto legend = bounds.withTop (bounds.getBottom() - juce::jmin (bounds.getHeight() - b, legendHeight));
    for (const auto& [key, bytes] : segments)
        if (bytes > 0)
            drawLegendItem (g, legend, segmentColour (key), key);
    drawLegendItem (g, legend, otherColour(), "Other");
}

// Takes its space off the left of the caller's area, so successive calls line up side by side. A
// text 40 wide uses 16 for the dot and 50 for the text; once the area is used up, later items get
// no width.
void GUI_DiskSpace::drawLegendItem (juce::Graphics& g, juce::Rectangle<float>& area, juce::Colour colour, const juce::String& text)
{
    const auto cell = area.removeFromLeft (juce::jmin (legendCellWidth, area.getWidth()));
    g.setColour (colour);
    g.fillEllipse (juce::Rectangle<float> (legendDotSize, legendDotSize).withCentre ({ cell.getCentreX(), area.getCentreY() }));

    const auto textWidth = juce::jmin (g.getCurrentFont().getStringWidthFloat (text) + legendTextPadding, area.getWidth());
    g.setColour (textColour());
    g.drawText (text, area.removeFromLeft (textWidth), juce::Justification::centredLeft, false);
}

juce::String GUI_DiskSpace::getTooltip()
{
    // Shows the volume figures of the last paint that read them; hovering causes no read of its
    // own.
    return describe (segments, volume);
}
