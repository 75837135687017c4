/*
 * Checks how Tazu::LookAndFeel places and lays out tooltips, draws menu items and bubbles, and
 * answers a few fixed menu settings. Tooltip geometry is compared with formulas built on a font
 * height. Drawing goes into transparent offscreen images, in which the tests look for ink at
 * chosen pixels or columns, so no window has to be shown.
 */
#include "LookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
class PopupsTest : public ::testing::Test
{
protected:
    Tazu::LookAndFeel laf;
    // Tooltip distances scale with this height, so expected values are computed from it instead of
    // being fixed numbers.
    float fh() const { return laf.getFontSlot (1).getHeight(); }
};

TEST_F (PopupsTest, TooltipOpensAwayFromTheScreenQuadrant)
{
    const juce::Rectangle<int> screen (0, 0, 1920, 1080);
    const juce::String tip ("Signed in as someone");
    const auto first = laf.getTooltipBounds (tip, { 100, 100 }, screen);
    const juce::Point<int> size (first.getWidth(), first.getHeight());

    struct Row
    {
        const char* where;
        juce::Point<int> mouse;
        bool above, left;
    };
    const Row rows[] = {
        { "top-left", { 100, 100 }, false, false },
        { "top-right", { 1800, 100 }, false, true },
        { "bottom-left", { 100, 1000 }, true, false },
        { "bottom-right", { 1800, 1000 }, true, true },
    };
    for (const auto& row : rows)
    {
        // With a font height of 15, a mouse at (100, 100) gives a left edge of 115 and a top of
        // 105; at (1800, 1000) the right edge is 1800 and the bottom 995. Only a tooltip opening
        // to the right keeps a sideways distance from the mouse.
        const auto b = laf.getTooltipBounds (tip, row.mouse, screen);
        EXPECT_EQ (juce::Point<int> (b.getWidth(), b.getHeight()), size) << row.where;
        if (row.above)
            EXPECT_EQ (b.getBottom(), row.mouse.y - (int) (fh() / 3.0f)) << row.where;
        else
            EXPECT_EQ (b.getY(), row.mouse.y + (int) (fh() / 3.0f)) << row.where;
        if (row.left)
            EXPECT_EQ (b.getRight(), row.mouse.x) << row.where;
        else
            EXPECT_EQ (b.getX(), (int) ((float) row.mouse.x + fh())) << row.where;
    }
}

TEST_F (PopupsTest, TooltipSizeFollowsTheLayout)
{
    const juce::String tip ("one line");
    const auto layout = laf.layoutTooltipText (tip);
    const auto b = laf.getTooltipBounds (tip, { 10, 10 }, { 0, 0, 1000, 1000 });
    // The padding is added before the cut to whole pixels: with a font height of 15 and a layout
    // 50.4 wide, 50.4 + 52.5 = 102.9 gives 102.
    EXPECT_EQ (b.getWidth(), (int) (layout.getWidth() + 3.5f * fh()));
    EXPECT_EQ (b.getHeight(), (int) (2.5f * fh() + layout.getHeight()));
}

// The area ends at x = 400 and y = 90, so the long tip has no room right of and below a mouse at
// (390, 60). The second mouse position lies one pixel outside the top left corner.
TEST_F (PopupsTest, TooltipIsClampedIntoTheParentArea)
{
    const juce::Rectangle<int> area (100, 50, 300, 40);
    const auto b = laf.getTooltipBounds ("a tooltip text that is rather long for this little area, really", { 390, 60 }, area);
    EXPECT_TRUE (area.contains (b)) << b.toString();
    EXPECT_LE (b.getWidth(), 300);
    EXPECT_LE (b.getHeight(), 40);

    const auto small = laf.getTooltipBounds ("x", { 99, 49 }, area);
    EXPECT_TRUE (area.contains (small)) << small.toString();
}

TEST_F (PopupsTest, HashLinesAreDimmedAndLoseTheirHashes)
{
    // Only a hash at the start of a line dims it. The one inside the third line is dropped too,
    // but that line keeps the full text colour.
    const auto layout = laf.layoutTooltipText ("Name\n#mail@example.com\nplain # inside");
    ASSERT_EQ (layout.getNumLines(), 3);

    const auto text = laf.findColour (juce::TooltipWindow::textColourId);
    const auto dimmed = text.interpolatedWith (laf.findColour (juce::TooltipWindow::backgroundColourId), 0.5f);
    EXPECT_EQ (layout.getLine (0).runs[0]->colour, text);
    EXPECT_EQ (layout.getLine (1).runs[0]->colour, dimmed);
    EXPECT_EQ (layout.getLine (2).runs[0]->colour, text);

    // Glyph counts: "#" removed from both lines ("mail@example.com" has 16 characters).
    int glyphs1 = 0, glyphs2 = 0;
    for (auto* run : layout.getLine (1).runs)
        glyphs1 += run->glyphs.size();
    for (auto* run : layout.getLine (2).runs)
        glyphs2 += run->glyphs.size();
    EXPECT_LE (glyphs1, 17);
    EXPECT_GE (glyphs1, 16);
    EXPECT_LE (glyphs2, juce::String ("plain  inside").length() + 1);
}

// Draws one item that is no separator and has no submenu, shortcut, icon or text colour of its
// own. The image starts fully transparent, so any alpha in it comes from the item.
juce::Image drawItem (Tazu::LookAndFeel& laf, int w, int h, bool active, bool highlighted, bool ticked, const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    laf.drawPopupMenuItem (g, { 0, 0, w, h }, false, active, highlighted, ticked, false, text, {}, nullptr, nullptr);
    return image;
}

TEST_F (PopupsTest, HighlightInsetOfA26PixelItem)
{
    const auto image = drawItem (laf, 200, 26, true, true, false, {});
    const auto highlight = laf.findColour (juce::PopupMenu::highlightedBackgroundColourId);
    // Inset 2.5 + 26 x 2.5 / 13 = 7.5 from the left, 0.5 from the top.
    EXPECT_EQ (image.getPixelAt (6, 13).getAlpha(), 0);
    // The highlight ends at 200 - 7.5 = 192.5. Columns 7 and 192 are only half covered, so the
    // samples avoid them and sit to either side.
    EXPECT_EQ (image.getPixelAt (9, 13), highlight);
    EXPECT_EQ (image.getPixelAt (100, 13), highlight);
    EXPECT_EQ (image.getPixelAt (191, 13), highlight);
    EXPECT_EQ (image.getPixelAt (193, 13).getAlpha(), 0) << "the same inset on the right";

    // An inactive item gets no highlight.
    const auto inactive = drawItem (laf, 200, 26, false, true, false, {});
    EXPECT_EQ (inactive.getPixelAt (100, 13).getAlpha(), 0);
}

// Scans column by column and gives -1 when nothing is drawn. The alpha limit of 40 passes over
// faint pixels at smoothed edges.
int firstInkColumn (const juce::Image& image, int from = 0)
{
    for (int x = from; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 40)
                return x;
    return -1;
}

int lastInkColumnBefore (const juce::Image& image, int limit)
{
    int last = -1;
    for (int x = 0; x < limit; ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 40)
            {
                last = x;
                // Leaves only the inner loop: one pixel settles this column, and a later inked
                // column may still replace it.
                break;
            }
    return last;
}

TEST_F (PopupsTest, TextStartsAfterTheIconColumn)
{
    const auto image = drawItem (laf, 200, 26, true, false, false, "Menu");
    // margin 5, left 7.5, icon column 20: the text starts at about 27.5.
    const int first = firstInkColumn (image);
    EXPECT_GE (first, 27);
    EXPECT_LE (first, 31);
}

TEST_F (PopupsTest, InactiveItemColour)
{
    const auto image = drawItem (laf, 200, 26, false, false, false, "IIIIIIII");
    const auto expected = laf.findColour (juce::PopupMenu::backgroundColourId)
                              .interpolatedWith (laf.findColour (juce::PopupMenu::highlightedTextColourId), 0.3f);
    bool found = false;
    for (int x = 20; x < 120 && ! found; ++x)
        for (int y = 0; y < 26 && ! found; ++y)
        {
            const auto c = image.getPixelAt (x, y);
            // Smoothed edge pixels are partly transparent, so only a fully covered one shows the
            // exact colour. If none exists, the check of found fails the test.
            if (c.getAlpha() == 255)
            {
                EXPECT_EQ (c.withAlpha ((juce::uint8) 255), expected);
                found = true;
            }
        }
    EXPECT_TRUE (found);
}

TEST_F (PopupsTest, TabStopsAtMultiplesOfTenSpaces)
{
    // A 26-pixel item allows a font of at most 26 x 10 / 13 = 20 pixels, so the spaces are
    // measured under the same limit.
    const auto font = laf.getPopupMenuFont().withHeight (juce::jmin (laf.getPopupMenuFont().getHeight(), 20.0f));
    juce::GlyphArrangement spaces;
    spaces.addLineOfText (font, juce::String::repeatedString (" ", 10), 0, 0);
    const float tab = std::ceil (spaces.getBoundingBox (0, -1, true).getWidth());

    const auto image = drawItem (laf, 400, 26, true, false, false, "ab\tcd");
    // The tab stop counts from the start of the text, not of the item. With a tab of 40 the second
    // word is expected near 67.5, and the search for it begins at column 66.
    const float textStart = 27.5f;
    const int second = firstInkColumn (image, (int) (textStart + tab) - 1);
    EXPECT_NEAR (second, textStart + tab, 2.5f);
    const int endOfFirst = lastInkColumnBefore (image, (int) (textStart + tab) - 2);
    EXPECT_LT (endOfFirst, textStart + tab);
}

TEST_F (PopupsTest, FontOfSmallItemsShrinks)
{
    // The menu font (14 pixels) fits a 40-pixel item; a 13-pixel item may use at most
    // 13 x 10 / 13 = 10 pixels, so the same text is drawn narrower by 10 / 14.
    const float menuFont = laf.getPopupMenuFont().getHeight();
    // The premise comes first: the small item's limit of 10 has to lie below the menu font and the
    // tall item's limit of about 30.8 above it, or the two widths would not show the shrinking.
    ASSERT_LT (13.0f * 10.0f / 13.0f, menuFont);
    ASSERT_GT (40.0f * 10.0f / 13.0f, menuFont);

    auto inkWidth = [] (const juce::Image& image)
    {
        const int first = firstInkColumn (image);
        const int last = lastInkColumnBefore (image, image.getWidth());
        return first < 0 ? 0 : last - first + 1;
    };
    const auto small = drawItem (laf, 400, 13, true, false, false, "WWWWWWWW");
    const auto tall = drawItem (laf, 400, 40, true, false, false, "WWWWWWWW");
    const int smallWidth = inkWidth (small), tallWidth = inkWidth (tall);
    ASSERT_GT (tallWidth, 0);
    EXPECT_NEAR ((float) smallWidth / (float) tallWidth, 10.0f / menuFont, 0.06f) << smallWidth << " / " << tallWidth;
}

TEST_F (PopupsTest, BubbleArrowFollowsTheTip)
{
    struct Bubble : juce::BubbleComponent
    {
        void getContentSize (int& w, int& h) override { w = h = 10; }
        void paintContent (juce::Graphics&, int, int) override {}
    } bubble;
    bubble.setLookAndFeel (&laf);

    auto draw = [&] (juce::Point<float> tip)
    {
        juce::Image image (juce::Image::ARGB, 120, 120, true);
        juce::Graphics g (image);
        // The body covers x from 20 to 100 and y from 40 to 80, so ink in row 36 has to come from
        // an arrow above it, and ink in rows 83 or 84 from one below.
        laf.drawBubble (g, bubble, tip, { 20, 40, 80, 40 });
        return image;
    };

    const auto background = laf.findColour (juce::BubbleComponent::backgroundColourId);
    const auto above = draw ({ 60, 10 });
    EXPECT_EQ (above.getPixelAt (60, 36), background) << "arrow above the body";
    EXPECT_EQ (above.getPixelAt (60, 84).getAlpha(), 0);

    const auto below = draw ({ 60, 110 });
    EXPECT_EQ (below.getPixelAt (60, 83), background) << "arrow below the body";
    EXPECT_EQ (below.getPixelAt (60, 36).getAlpha(), 0);

    const auto beside = draw ({ 5, 60 });
    EXPECT_NE (beside.getPixelAt (60, 60).getAlpha(), 0) << "standard bubble when the tip is beside";
    bubble.setLookAndFeel (nullptr);
}

TEST_F (PopupsTest, MenuSettings)
{
    juce::PopupMenu::Options options;
    // No flags means that the menu window does not ask for a drop shadow either.
    EXPECT_EQ (laf.getMenuWindowFlags(), 0);
    EXPECT_FALSE (laf.shouldPopupMenuScaleWithTargetComponent (options));
    EXPECT_EQ (laf.getPopupMenuBorderSizeWithOptions (options), 10);
    EXPECT_EQ (laf.getPopupMenuColumnSeparatorWidthWithOptions (options), 4);
    juce::Slider slider;
    EXPECT_EQ (laf.getSliderPopupPlacement (slider), juce::BubbleComponent::below);
}

} // namespace
