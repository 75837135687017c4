/*
 * Builds the icons as paths in small design coordinates, mostly a 24 by 24 box, and scales them
 * when they are drawn. Line icons are collected as open lines by polyline and segment, then
 * stroked turns them into fillable outlines; the logo and the gear are built as filled shapes
 * directly. The constructor runs each builder once, get keeps the one set, and draw fits a path to
 * its target.
 */
#include "AppIcons.h"

#include <cmath>

namespace
{
// The width is in design units and becomes part of the shape, so a line grows thicker as its icon
// is drawn larger. Rounded ends reach half the width past the end points.
juce::Path stroked (const juce::Path& lines, float width)
{
    juce::Path outline;
    juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (outline, lines);
    return outline;
}

// The first point opens the sub-path and the rest extend it. The path is left open, so a closed
// figure has to repeat its first point.
juce::Path polyline (std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;
    bool first = true;
    for (auto pt : points)
    {
        if (first)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
        first = false;
    }
    return p;
}

juce::Path segment (float x1, float y1, float x2, float y2)
{
    return polyline ({ { x1, y1 }, { x2, y2 } });
}

juce::Path queue()
{
    // A tray with a notched rim and a downward arrow dropping into it.
    juce::Path lines;
    lines.addPath (polyline ({ { 3.0f, 14.0f }, { 3.0f, 21.0f }, { 21.0f, 21.0f }, { 21.0f, 14.0f } }));
    lines.addPath (polyline ({ { 3.0f, 14.0f }, { 8.0f, 14.0f }, { 9.5f, 17.0f }, { 14.5f, 17.0f }, { 16.0f, 14.0f }, { 21.0f, 14.0f } }));
    lines.addPath (segment (12.0f, 2.0f, 12.0f, 11.0f));
    lines.addPath (polyline ({ { 8.5f, 7.5f }, { 12.0f, 11.0f }, { 15.5f, 7.5f } }));
    return stroked (lines, 2.0f);
}

juce::Path logo()
{
    juce::Path p;
    p.addEllipse (0.0f, 0.0f, 24.0f, 24.0f);
    juce::Path t;
    t.addRectangle (6.0f, 6.0f, 12.0f, 3.0f);
    t.addRectangle (10.5f, 6.0f, 3.0f, 12.0f);
    p.addPath (t);
    p.setUsingNonZeroWinding (false); // the T is cut out of the disc
    return p;
}

juce::Path word()
{
    // "TAZU" in strokes, one 10 x 14 cell per letter.
    juce::Path lines;
    // Letters are 10 wide with a gap of 3, so the cells start at 0, 13, 26 and 39.
    auto cell = [] (int i)
    { return (float) i * 13.0f; };
    lines.addPath (polyline ({ { cell (0), 0 }, { cell (0) + 10, 0 } }));
    lines.addPath (polyline ({ { cell (0) + 5, 0 }, { cell (0) + 5, 14 } }));
    lines.addPath (polyline ({ { cell (1), 14 }, { cell (1) + 5, 0 }, { cell (1) + 10, 14 } }));
    lines.addPath (polyline ({ { cell (1) + 2, 9 }, { cell (1) + 8, 9 } }));
    // One line draws the top bar, the diagonal and the bottom bar without lifting.
    lines.addPath (polyline ({ { cell (2), 0 }, { cell (2) + 10, 0 }, { cell (2), 14 }, { cell (2) + 10, 14 } }));
    juce::Path u;
    u.startNewSubPath (cell (3), 0);
    u.lineTo (cell (3), 9);
    // The control point sits in the cell's lower left corner, which rounds the turn from (39, 9)
    // to (44, 14); the next curve mirrors it.
    u.quadraticTo (cell (3), 14, cell (3) + 5, 14);
    u.quadraticTo (cell (3) + 10, 14, cell (3) + 10, 9);
    u.lineTo (cell (3) + 10, 0);
    lines.addPath (u);
    return stroked (lines, 2.2f);
}

juce::Path menu()
{
    // Three bars.
    juce::Path lines;
    // Bars 2.5 thick at a spacing of 6 leave gaps of 3.5.
    for (float y : { 6.0f, 12.0f, 18.0f })
        lines.addPath (segment (4.0f, y, 20.0f, y));
    return stroked (lines, 2.5f);
}

juce::Path search()
{
    juce::Path lines;
    lines.addEllipse (3.0f, 3.0f, 13.0f, 13.0f);
    // The handle starts about 7.1 from the lens centre at (9.5, 9.5). The ring's stroke covers
    // 5.25 to 7.75, so the two join without the handle showing inside the lens.
    lines.addPath (segment (14.5f, 14.5f, 21.0f, 21.0f));
    return stroked (lines, 2.5f);
}

juce::Path gear()
{
    juce::Path p;
    const juce::Point<float> centre (12.0f, 12.0f);
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i)
    {
        // Sixteen steps of 22.5 degrees alternate between tooth tip (radius 11) and gap (8.5).
        // Each holds its radius for 0.3 of the step's 0.39 radians, and the rest becomes the
        // sloping flank.
        const auto angle = juce::MathConstants<float>::twoPi * (float) i / (float) (teeth * 2);
        const auto radius = (i % 2 == 0) ? 11.0f : 8.5f;
        const auto pt = centre.getPointOnCircumference (radius, angle - 0.15f);
        const auto pt2 = centre.getPointOnCircumference (radius, angle + 0.15f);
        if (i == 0)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
        p.lineTo (pt2);
    }
    // Joins the last gap to the first tooth; this has to come before the ellipse starts a sub-path
    // of its own.
    p.closeSubPath();
    p.addEllipse (8.0f, 8.0f, 8.0f, 8.0f);
    // With the even-odd rule the inner circle, of radius 4, becomes a hole instead of being filled
    // over.
    p.setUsingNonZeroWinding (false);
    return p;
}

juce::Path download()
{
    juce::Path lines;
    lines.addPath (segment (12.0f, 3.0f, 12.0f, 15.0f));
    lines.addPath (polyline ({ { 7.0f, 10.0f }, { 12.0f, 15.0f }, { 17.0f, 10.0f } }));
    lines.addPath (polyline ({ { 4.0f, 17.0f }, { 4.0f, 21.0f }, { 20.0f, 21.0f }, { 20.0f, 17.0f } }));
    return stroked (lines, 2.5f);
}

juce::Path cancel()
{
    // A cross in a circle.
    juce::Path lines;
    lines.addEllipse (2.0f, 2.0f, 20.0f, 20.0f);
    lines.addPath (segment (8.0f, 8.0f, 16.0f, 16.0f));
    lines.addPath (segment (16.0f, 8.0f, 8.0f, 16.0f));
    return stroked (lines, 2.2f);
}

juce::Path check()
{
    return stroked (polyline ({ { 5.0f, 12.5f }, { 10.0f, 17.5f }, { 19.0f, 7.0f } }), 2.5f);
}
} // namespace

AppIcons::AppIcons()
    : queueIcon (queue()),
      logoMark (logo()),
      wordmark (word()),
      menuIcon (menu()),
      searchIcon (search()),
      settingsIcon (gear()),
      downloadIcon (download()),
      cancelIcon (cancel()),
      checkIcon (check())
{
}

const AppIcons& AppIcons::get()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for views that hold it.
    static const AppIcons icons;
    return icons;
}

void AppIcons::draw (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> area)
{
    // The fit uses the path's own bounds, not the 24 by 24 box. The check mark is about 16.5 by 13
    // with its stroke, so a 33 by 33 area scales it by 2 and leaves about 3.5 free above and
    // below.
    g.fillPath (icon, icon.getTransformToScaleToFit (area, true, juce::Justification::centred));
}
