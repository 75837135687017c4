/*
 * Paints the small shared widgets into images and judges them by their pixels, so a change in
 * drawing shows up without a window. Each test sets a widget's fields and size, takes an image
 * through ViewTest::paintedImage, and then counts matching pixels in a row, measures the painted
 * height of a column band or reads single pixels. An image shows the widget as it was when
 * painted, so every change of text, colour or state needs a new one.
 */
#include "ViewTestSupport.h"

#include "views/common/GUI_Button.h"
#include "views/common/GUI_HeaderText.h"
#include "views/common/GUI_ProgressBar.h"
#include "views/style/GuiPalette.h"

#include <gtest/gtest.h>

namespace
{
/** The height of the painted part (any pixel not fully transparent) of a column band. */
int inkHeight (const juce::Image& image, int fromX, int toX, juce::Colour background = juce::Colours::transparentBlack)
{
    // These start values make an empty band give bottom < top, hence 0. Ink in rows 20 and 48
    // gives 29, whatever lies between them; column toX is not included.
    int top = image.getHeight(), bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = fromX; x < toX; ++x)
            if (ViewTest::colourDistance (image.getPixelAt (x, y), background) > 40)
            {
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
    return bottom < top ? 0 : bottom - top + 1;
}

int countInRow (const juce::Image& image, int y, juce::Colour colour, int tolerance = 3)
{
    int n = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        n += ViewTest::colourDistance (image.getPixelAt (x, y), colour) <= tolerance ? 1 : 0;
    return n;
}
} // namespace

class CommonWidgetsTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so this is in place before the body makes a
    // widget and goes after the widgets are destroyed.
    ViewTest::ScopedAppLookAndFeel lookAndFeel;
};

TEST_F (CommonWidgetsTest, AProgressBarShowsTrackAndFillInProportion)
{
    GUI_ProgressBar bar;
    EXPECT_EQ (bar.progress, 0.0);
    EXPECT_EQ (bar.trackColour.getARGB(), 0x33242a3au);
    bar.setSize (200, 10);

    const juce::Colour fill (0xff00e789);
    struct Row
    {
        double progress;
        int fillColumns, trackColumns; // of the middle row
    };
    // A value above 1 is not limited: the outline cuts it.
    const Row table[] = { { 0.0, 0, 200 }, { 0.5, 100, 100 }, { 1.0, 200, 0 }, { 1.7, 200, 0 } };
    // The bar is 200 wide, so 0.5 gives 100 columns of each colour. Row 5 of 10 is the middle,
    // where the rounded ends cut least; the slack of 3 takes the blended pixels at the ends and at
    // the join.
    for (const auto& row : table)
    {
        SCOPED_TRACE (row.progress);
        bar.progress = row.progress;
        const auto image = ViewTest::paintedImage (bar);
        EXPECT_NEAR (countInRow (image, 5, fill), row.fillColumns, 3);
        EXPECT_NEAR (countInRow (image, 5, bar.trackColour), row.trackColumns, 3);
        // The ends are rounded: the corner pixels stay clear.
        EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 0x40);
        EXPECT_LT (image.getPixelAt (199, 9).getAlpha(), 0x40);
    }

    bar.trackColour = juce::Colour (0xff000080); // owners choose the track
    bar.progress = 0.25;
    const auto image = ViewTest::paintedImage (bar);
    // A quarter of 200 columns is filled, which leaves 150 for the track.
    EXPECT_NEAR (countInRow (image, 5, bar.trackColour), 150, 3);
}

TEST_F (CommonWidgetsTest, AHeaderEndsInAnEllipsisAButtonNeverDoes)
{
    const juce::String longText ("WWWWWWWWWWWWWWWWWWWW");

    GUI_HeaderText header ("header", longText);
    header.setSize (300, 60);
    const auto headerImage = ViewTest::paintedImage (header);
    // Dots sit on the base line: the right end is short; a clipped W is tall.
    EXPECT_GT (inkHeight (headerImage, 0, 40), 25);
    EXPECT_LT (inkHeight (headerImage, 270, 300), 10);
    EXPECT_TRUE (ViewTest::areaContains (headerImage, headerImage.getBounds(), GuiPalette::primaryText, 3));

    GUI_Button button (longText);
    button.setSize (120, 30);
    const auto buttonImage = ViewTest::paintedImage (button);
    // The button paints its own background, which would count as ink against transparent black, so
    // the height is measured against that colour. Tall ink this close to the right edge of 120 is
    // a cut letter, not dots.
    EXPECT_GT (inkHeight (buttonImage, 100, 116, GuiPalette::subtleButtonBackground), 8);
    EXPECT_TRUE (ViewTest::areaContains (buttonImage, buttonImage.getBounds(), GuiPalette::subtleButtonText, 10));

    header.setText ("Settings", juce::dontSendNotification); // fits: no dots
    const auto fitting = ViewTest::paintedImage (header);
    EXPECT_EQ (inkHeight (fitting, 200, 300), 0);
    EXPECT_GT (inkHeight (fitting, 0, 200), 25); // weight 500 at 40, scaled: capitals over 25 pixels
}

TEST_F (CommonWidgetsTest, AButtonIconFitsASquareOfAtMostTwentyPixels)
{
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);

    struct Row
    {
        int w, h;
        juce::Rectangle<int> icon;
    };
    // The side is the least of 20, the width and the height, and the square is centred: 60 x 40
    // gives side 20 at ((60 - 20) / 2, (40 - 20) / 2) = (20, 10), while 50 x 12 gives side 12 at
    // (19, 0).
    const Row table[] = {
        { 60, 40, { 20, 10, 20, 20 } },
        { 16, 40, { 0, 12, 16, 16 } },
        { 50, 12, { 19, 0, 12, 12 } },
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE (juce::String (row.w) + " x " + juce::String (row.h));
        GUI_Button button ("icon");
        button.icon = square;
        button.backgroundColour = juce::Colour (0xff000000);
        button.foregroundColour = juce::Colour (0xffff0000);
        button.setSize (row.w, row.h);
        const auto image = ViewTest::paintedImage (button);

        // One pixel in from the edge avoids blended border pixels: the first row is probed at (21,
        // 11) and (38, 28).
        const auto inside = row.icon.reduced (1);
        EXPECT_EQ (image.getPixelAt (inside.getX(), inside.getY()), button.foregroundColour);
        EXPECT_EQ (image.getPixelAt (inside.getRight() - 1, inside.getBottom() - 1), button.foregroundColour);
        // An icon that touches the edge has no background beside it, and x - 2 would lie outside
        // the image, as for the 16 wide button.
        if (row.icon.getX() > 2)
        {
            EXPECT_EQ (image.getPixelAt (row.icon.getX() - 2, row.icon.getCentreY()), button.backgroundColour);
        }
        if (row.icon.getY() > 2)
        {
            EXPECT_EQ (image.getPixelAt (row.icon.getCentreX(), row.icon.getY() - 2), button.backgroundColour);
        }
        EXPECT_FALSE (ViewTest::areaContains (image, image.getBounds(), juce::Colour (0xff94aac2), 20)) << "no text with an icon";
    }
}

TEST_F (CommonWidgetsTest, AButtonBackgroundIsDenserUnderThePointer)
{
    GUI_Button button ("Add");
    EXPECT_EQ (button.getButtonText(), "Add");
    EXPECT_EQ (button.backgroundColour, GuiPalette::subtleButtonBackground);
    EXPECT_EQ (button.foregroundColour, GuiPalette::subtleButtonText);
    button.setSize (80, 30);

    const auto normal = ViewTest::paintedImage (button);
    button.setState (juce::Button::buttonOver);
    const auto over = ViewTest::paintedImage (button);
    button.setState (juce::Button::buttonDown);
    const auto down = ViewTest::paintedImage (button);

    const int once = normal.getPixelAt (4, 4).getAlpha();
    EXPECT_NEAR (once, 0x26, 1);
    // The background is painted twice under the pointer, and the second coat covers only what the
    // first lets through: 38 + 38 x 217 / 255 is about 70. The slack of 2 takes the rounding.
    EXPECT_NEAR (over.getPixelAt (4, 4).getAlpha(), 0x26 + 0x26 * (255 - 0x26) / 255, 2);
    EXPECT_EQ (over.getPixelAt (4, 4), down.getPixelAt (4, 4));

    button.backgroundColour = juce::Colour (0xff203040); // opaque: the same either way
    // The button is still in the down state here, so this is the double coat; an opaque colour
    // over itself does not change.
    EXPECT_EQ (ViewTest::paintedImage (button).getPixelAt (4, 4), button.backgroundColour);
}
