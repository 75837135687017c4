// Popup menus, tooltips, bubbles and slider pop-ups of the toolkit's look and feel.

#include "LookAndFeel.h"

#include "DesktopDropshadow.h"
#include "Drawing.h"
#include "LookAndFeelShapes.h"
#include "effects/ImageEffects.h"

namespace Tazu
{

// Draws a rounded box with a pointer in the middle of its top or bottom edge. The path is built
// with the body's corner at the origin and moved into place at the end.
void LookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>& tip, const juce::Rectangle<float>& body)
{
    // One pixel less, together with the half pixel shift below, keeps the 1 pixel stroke inside
    // the body: a body 101 wide gives a path of 100, stroked from 0 to 101.
    const float w = juce::jmax (0.0f, body.getWidth() - 1.0f);
    const float h = juce::jmax (0.0f, body.getHeight() - 1.0f);
    // The pointer covers two thirds of the distance to the tip and leaves the rest as a gap. A tip
    // 12 above the body gives 8: a pointer 8 high and 16 wide at its base. A negative value means
    // the tip is not on that side.
    const float above = (body.getY() - tip.y) * 2.0f / 3.0f;
    const float below = (tip.y - body.getBottom()) * 2.0f / 3.0f;

    juce::Path outline;
    // Walks the outline clockwise and calls each edge function when the path reaches that edge, so
    // a pointer must add its points in walking order: left to right on top, right to left at the
    // bottom.
    auto roundedBox = [&] (auto&& topEdge, auto&& bottomEdge)
    {
        outline.startNewSubPath (3.0f, 0.0f);
        topEdge();
        outline.lineTo (w - 3.0f, 0.0f);
        outline.quadraticTo (w, 0.0f, w, 3.0f);
        outline.lineTo (w, h - 3.0f);
        outline.quadraticTo (w, h, w - 3.0f, h);
        bottomEdge();
        outline.lineTo (3.0f, h);
        outline.quadraticTo (0.0f, h, 0.0f, h - 3.0f);
        outline.lineTo (0.0f, 3.0f);
        outline.quadraticTo (0.0f, 0.0f, 3.0f, 0.0f);
        outline.closeSubPath();
    };

    if (above > 0.1f)
    {
        const float a = above;
        roundedBox (
            [&]
            {
                outline.lineTo (w / 2.0f - a, 0.0f);
                outline.lineTo (w / 2.0f, -a);
                outline.lineTo (w / 2.0f + a, 0.0f);
            },
            [] {});
    }
    else if (below > 0.1f)
    {
        const float a = below;
        roundedBox ([] {},
                    [&]
                    {
                        outline.lineTo (w / 2.0f + a, h);
                        outline.lineTo (w / 2.0f, h + a);
                        outline.lineTo (w / 2.0f - a, h);
                    });
    }
    else
    {
        // The tip is beside or inside the body, or too close to it, so the base drawing takes over
        // with the original tip and body.
        juce::LookAndFeel_V2::drawBubble (g, bubble, tip, body);
        return;
    }

    outline.applyTransform (juce::AffineTransform::translation (body.getX() + 0.5f, body.getY() + 0.5f));
    g.setColour (bubble.findColour (juce::BubbleComponent::backgroundColourId, false));
    g.fillPath (outline);
    g.setColour (bubble.findColour (juce::BubbleComponent::outlineColourId, false));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto background = findColour (juce::PopupMenu::backgroundColourId);
    g.setColour (background);
    // Menu windows are opaque without semi-transparent windows: no corners to leave out.
    if (! juce::Desktop::canUseSemiTransparentWindows())
        g.fillRect (0, 0, width, height);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);
    // The border is the background moved a tenth of the way to the text colour, so it stays faint
    // and follows both when the palette changes.
    g.setColour (background.interpolatedWith (findColour (juce::PopupMenu::textColourId), 0.1f));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f), juce::jmax (0.0f, (float) height - 1.0f), 5.0f, 1.0f);
}

// Lays the row out from left to right: icon or tick column, text, then submenu arrow and shortcut
// at the right. The unnamed last parameter is ignored, so an item's own text colour has no effect.
void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& areaInt, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour*)
{
    const auto area = areaInt.toFloat();
    const auto background = findColour (juce::PopupMenu::backgroundColourId);
    const auto textColour = findColour (juce::PopupMenu::textColourId);
    const auto highlightedBackground = findColour (juce::PopupMenu::highlightedBackgroundColourId);
    const auto highlightedText = findColour (juce::PopupMenu::highlightedTextColourId);

    if (isSeparator)
    {
        const float h = area.getHeight();
        g.setColour (background.interpolatedWith (highlightedText, 0.1f));
        // The line is 1.5 thick, centred in the row, and leaves twice the row height free at each
        // end: a row 200 wide and 10 high gets a line from 20 to 180.
        g.fillRect (area.getX() + 2.0f * h, area.getY() + h / 2.0f - 0.75f, juce::jmax (0.0f, area.getWidth() - 4.0f * h), 1.5f);
        return;
    }

    const float h = juce::jmax (0.0f, area.getHeight());
    auto font = getPopupMenuFont();
    // Limits the text to 10/13 of the row, so a row 26 high allows a font of at most 20; a smaller
    // font is left as it is.
    if (font.getHeight() > h * 10.0f / 13.0f)
        font.setHeight (h * 10.0f / 13.0f);

    auto colour = isTicked ? highlightedText : textColour;

    if (isHighlighted && isActive)
    {
        g.setColour (highlightedBackground);
        // The highlight is inset equally on both sides: with h = 26 it starts 7.5 from the left
        // and is 15 narrower than the row.
        g.fillRoundedRectangle (area.getX() + 2.5f + h * 2.5f / 13.0f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 5.0f - h * 5.0f / 13.0f), juce::jmax (0.0f, area.getHeight() - 1.0f), 2.5f);
        colour = highlightedText;
    }

    // Tested last so that it overrides the ticked colour. An inactive item never gets the
    // highlight either, because that needs isActive.
    if (! isActive)
        colour = background.interpolatedWith (highlightedText, 0.3f);

    // 5% of the width up to 5 pixels, so menus less than 100 wide get smaller margins.
    const float margin = juce::jmin (0.05f * area.getWidth(), 5.0f);
    const float left = area.getX() + 2.5f + margin;
    const float room = juce::jmax (0.0f, area.getWidth() - 5.0f - 2.0f * margin);
    // This column is reserved even without icon or tick, so the texts of plain and ticked items
    // line up. A row 200 wide and 26 high gives left = 7.5, a column of 20, text from 27.5 and 165
    // remaining.
    const float iconW = juce::jmin (room, h * 10.0f / 13.0f);
    float tx = left + iconW;
    float remaining = room - iconW;

    // Taken from the popup font before the limit above, so tick and arrow keep their size when a
    // low row shrinks the text.
    const float fa = getPopupMenuFont().getAscent();
    g.setColour (colour);

    if (icon != nullptr)
    {
        // The icon is centred and only ever reduced, so a small one is not enlarged. It takes
        // precedence over the tick: a ticked item with an icon shows its state by colour alone.
        icon->drawWithin (g, { left, area.getY(), iconW, h }, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        const float shift = juce::jmin (remaining, h * 5.0f / 13.0f);
        // Text after an icon moves 5/13 of the row height further right, 10 pixels for a row of
        // 26; the room shrinks by the same amount so the right limit stays put.
        tx += shift;
        remaining -= shift;
    }
    else if (isTicked)
    {
        if (hasSubMenu)
        {
            // A ticked item with a submenu gets a dot instead of a tick. It is 0.45 of the column
            // wide with 0.275 on either side, so it sits in the middle.
            g.fillEllipse (left + 0.275f * iconW, area.getY() + (h - 0.45f * iconW) / 2.0f, 0.45f * iconW, 0.45f * iconW);
        }
        else
        {
            auto tick = Shapes::checkMark();
            tick.applyTransform (juce::AffineTransform::scale (fa / 640.0f)
                                     .translated (area.getX() + h - 0.9f * fa, area.getY() + (h - fa) * 2.0f / 3.0f));
            g.fillPath (tick);
        }
    }

    if (hasSubMenu)
    {
        auto arrow = Shapes::rightChevron();
        // Placed back from tx + remaining, the right limit of the row's content, so this has to
        // run before remaining is reduced below.
        arrow.applyTransform (juce::AffineTransform::scale (0.9f * fa / 512.0f)
                                  .translated (tx + remaining - fa * 10.0f / 13.0f, area.getY() + (h - fa) * 5.0f / 9.0f));
        g.fillPath (arrow);
    }

    remaining -= juce::jmin (remaining, 3.0f);
    // Kept because the tab loop uses up tx and remaining, while the shortcut is aligned within the
    // whole text area.
    const float shortcutX = tx, shortcutWidth = remaining;

    g.setFont (font);
    const int top = juce::roundToInt (area.getY());
    const int bottom = juce::roundToInt (area.getY() + h);
    auto drawPiece = [&] (const juce::String& piece, float x, float width)
    {
        // Both edges are rounded, not the width. In the tab loop x grows by what the width loses,
        // so the pieces keep one common right limit.
        const int l = juce::roundToInt (x);
        const int r = juce::roundToInt (x + width);
        g.drawFittedText (piece, juce::Rectangle<int> (l, top, r - l, bottom - top), juce::Justification::centredLeft, 1);
    };

    if (! text.containsChar ('\t'))
    {
        drawPiece (text, tx, remaining);
    }
    else
    {
        // A tab column is as wide as ten spaces in the font in use.
        const float tabWidth = std::ceil (textWidth (font, juce::String::repeatedString (" ", 10)));
        float x = tx;
        for (const auto& piece : juce::StringArray::fromTokens (text, "\t", {}))
        {
            drawPiece (piece, x, remaining);
            float advance = std::ceil (textWidth (font, piece));
            // Moves on to the next column edge: with columns of 40, a piece 55 wide advances 80.
            // An empty piece advances 0, so two tabs in a row act as one. The test avoids dividing
            // by a zero width.
            if (tabWidth > 0.0f)
                advance = std::ceil (advance / tabWidth) * tabWidth;
            // Stops at the right limit, so remaining does not go negative and later pieces get no
            // width.
            advance = juce::jmin (advance, remaining);
            x += advance;
            remaining -= advance;
        }
    }

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (font.withHeight (font.getHeight() * 0.75f).withHorizontalScale (0.95f));
        g.drawText (shortcutKeyText, juce::Rectangle<float> (shortcutX, area.getY(), shortcutWidth, h), juce::Justification::centredRight, true);
    }
}

void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    // The height is kept at zero or more before it becomes a font size; a header 20 high gives a
    // bold font of 12.
    g.setFont (getFont (700, 0.6f * (float) juce::jmax (0, area.getHeight())));
    g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    g.drawText (sectionName,
                juce::Rectangle<int> (area.getX() + 5, area.getY(), juce::jmax (0, area.getWidth() - 10), juce::jmax (0, area.getHeight())),
                juce::Justification::centredLeft,
                true);
}

int LookAndFeel::getMenuWindowFlags()
{
    // No extra window styles, so the system is not asked for a drop shadow; preparePopupMenuWindow
    // attaches one instead.
    return 0;
}

void LookAndFeel::preparePopupMenuWindow (juce::Component& window)
{
    // Without a compositor a non-opaque window shows garbage behind its corners and a
    // shadow window would be an opaque block, so both need semi-transparent windows.
    if (! juce::Desktop::canUseSemiTransparentWindows())
        return;

    window.setOpaque (false);
    DesktopDropshadow::attachTo (window);
}

bool LookAndFeel::shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&)
{
    // Menus keep their own size even when the component they open from is scaled.
    return false;
}

int LookAndFeel::getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&)
{
    // Room around the items; at 10 pixels it keeps them clear of the rounded corners, whose radius
    // is 5.
    return 10;
}

void LookAndFeel::drawPopupMenuColumnSeparatorWithOptions (juce::Graphics& g, const juce::Rectangle<int>& bounds, const juce::PopupMenu::Options&)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId)
                     .interpolatedWith (findColour (juce::PopupMenu::highlightedTextColourId), 0.1f));
    // The line is 1.5 wide and centred in the separator; at the width of 4 returned below, 1.25
    // stays free on each side.
    g.fillRect ((float) bounds.getX() + (float) bounds.getWidth() / 2.0f - 0.75f, (float) bounds.getY(), 1.5f, (float) bounds.getHeight());
}

int LookAndFeel::getPopupMenuColumnSeparatorWidthWithOptions (const juce::PopupMenu::Options&)
{
    return 4;
}

int LookAndFeel::getSliderPopupPlacement (juce::Slider&)
{
    // With the bubble below the slider the tip lies above the body, so drawBubble puts the pointer
    // on the top edge.
    return juce::BubbleComponent::below;
}

// Shared by getTooltipBounds and drawTooltip, so the window is measured with the same fonts and
// line breaks as the text drawn in it.
juce::TextLayout LookAndFeel::layoutTooltipText (const juce::String& text) const
{
    const auto font = getFontSlot (1);
    const auto textColour = findColour (juce::TooltipWindow::textColourId);
    const auto dimmed = textColour.interpolatedWith (findColour (juce::TooltipWindow::backgroundColourId), 0.5f);

    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);

    for (const auto& line : juce::StringArray::fromLines (text))
    {
        const auto colour = line.startsWith ("#") ? dimmed : textColour;
        // Every "#" in the line is removed, not just the leading one, so a tooltip cannot show
        // that character.
        s.append (line.removeCharacters ("#") + "\n", font, colour);
    }

    juce::TextLayout layout;
    // Lines wrap at 600 at most and are balanced in length, which avoids a last line of one short
    // word.
    layout.createLayoutWithBalancedLineLengths (s, 600.0f);
    return layout;
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    const float fh = getFontSlot (1).getHeight();
    const auto layout = layoutTooltipText (tipText);

    // The padding holds the shadow margin as well as the space around the text. With a font height
    // of 14, a layout of 100 by 20 gives a window of 149 by 55.
    const int h = (int) (2.5f * fh + layout.getHeight());
    const int w = (int) (layout.getWidth() + 3.5f * fh);

    // The tooltip opens towards the roomier half: above the pointer in the lower half of the area,
    // to its left in the right half. With fh = 14, h = 55 and a pointer at y = 800 of 1000, the
    // top is 800 - 59 = 741.
    const int y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - (int) (fh / 3.0f + (float) h)
                                                                               : screenPos.y + (int) (fh / 3.0f);
    const int x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - w
                                                                              : (int) ((float) screenPos.x + fh);

    // Moves the window back inside the area. The jmax keeps the upper limit from falling below the
    // lower one: a tooltip larger than the area starts at its top left and is cut to its size.
    return { juce::jlimit (parentArea.getX(), parentArea.getX() + juce::jmax (0, parentArea.getWidth() - w), x),
             juce::jlimit (parentArea.getY(), parentArea.getY() + juce::jmax (0, parentArea.getHeight() - h), y),
             juce::jmin (w, parentArea.getWidth()),
             juce::jmin (h, parentArea.getHeight()) };
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const float fh = getFontSlot (1).getHeight();
    const auto w = (float) width, h = (float) height;

    // A tooltip window without per-pixel transparency is a plain opaque box: no shadow.
    if (! juce::Desktop::canUseSemiTransparentWindows())
    {
        g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
        g.fillRect (0, 0, width, height);
    }
    else if (width > 0 && height > 0)
    {
        juce::Image shadow (juce::Image::ARGB, width, height, true);
        {
            // The inner block ends this Graphics before the blur, so that all drawing has reached
            // the image when its pixels are read.
            juce::Graphics sg (shadow);
            sg.setColour (juce::Colours::black.withAlpha (0.5f));
            // Inset by half the font height, the same length that is passed to stackBlur, which
            // leaves the blur room to spread inside the image.
            sg.fillRoundedRectangle (fh / 2.0f, fh / 2.0f, juce::jmax (0.0f, w - fh), juce::jmax (0.0f, h - fh), 5.0f);
        }
        stackBlur (shadow, (int) (fh / 2.0f));
        g.drawImageAt (shadow, 0, 0);
    }

    float m = fh / 2.0f + 1.0f;
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    // The box sits an eighth of the font height higher than centred, so more shadow shows below
    // it. With fh = 16 it starts at 7 and ends 11 before the bottom, while the unblurred shadow
    // spans 8 to 8 before the bottom.
    g.fillRoundedRectangle (m, m - fh / 8.0f, juce::jmax (0.0f, w - 2.0f * m), juce::jmax (0.0f, h - 2.0f * m), 5.0f);

    const auto outline = findColour (juce::TooltipWindow::outlineColourId);
    if (! outline.isTransparent())
    {
        // The path runs 0.4 outside the edge of the fill, so the 1.2 stroke overlaps the fill by
        // 0.2 and leaves no gap between them.
        m = fh / 2.0f + 0.6f;
        g.setColour (outline);
        g.drawRoundedRectangle (m, m - fh / 8.0f, juce::jmax (0.0f, w - 2.0f * m), juce::jmax (0.0f, h - 2.0f * m), 5.0f, 1.2f);
    }

    const auto layout = layoutTooltipText (text);
    // Centred in the window and raised by the same eighth as the box, so the text stays in the
    // middle of the box.
    layout.draw (g, { (w - layout.getWidth()) / 2.0f, (h - layout.getHeight()) / 2.0f - fh / 8.0f, layout.getWidth(), layout.getHeight() });
}

} // namespace Tazu
