#include "AppTestSupport.h"

#include <AppIcons.h>

TEST (AppIcons, NineFilledShapesThatFitTheirArea)
{
    const auto& icons = AppIcons::get();
    const juce::Path* all[] = { &icons.queueIcon, &icons.logoMark, &icons.wordmark, &icons.menuIcon, &icons.searchIcon, &icons.settingsIcon, &icons.downloadIcon, &icons.cancelIcon, &icons.checkIcon };

    juce::Image sheet (juce::Image::ARGB, 9 * 48, 48, true);
    {
        juce::Graphics g (sheet);
        g.setColour (juce::Colours::white);
        for (int i = 0; i < 9; ++i)
            AppIcons::draw (g, *all[i], juce::Rectangle<float> ((float) i * 48.0f, 0.0f, 48.0f, 48.0f).reduced (6.0f));
    }

    for (int i = 0; i < 9; ++i)
    {
        EXPECT_FALSE (all[i]->isEmpty()) << i;
        // Every icon puts ink into its own cell and none outside the cell's margin.
        int inked = 0, outside = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                if (sheet.getPixelAt (i * 48 + x, y).getAlpha() > 128)
                    (x < 5 || x > 42 || y < 5 || y > 42 ? outside : inked)++;
        EXPECT_GT (inked, 30) << i;
        EXPECT_EQ (outside, 0) << i;
    }
    EXPECT_EQ (&AppIcons::get(), &icons);

    if (auto dir = juce::SystemStats::getEnvironmentVariable ("TAZU_SCREENSHOT_DIR", {}); dir.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (dir).getChildFile ("app-icons.png"));
        juce::PNGImageFormat().writeImageToStream (sheet, out);
    }
}

namespace
{
/** The icon filled in white into a 48 x 48 picture, fitted to its middle 36 x 36. */
juce::Image renderIcon (const juce::Path& icon)
{
    juce::Image image (juce::Image::ARGB, 48, 48, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    AppIcons::draw (g, icon, { 6.0f, 6.0f, 36.0f, 36.0f });
    return image;
}

bool inked (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha() > 128;
}

/** The separate stretches of ink met along a column (vertical) or a row. */
int inkRuns (const juce::Image& image, int index, bool vertical)
{
    int runs = 0;
    bool inside = false;
    for (int i = 0; i < 48; ++i)
    {
        const bool ink = vertical ? inked (image, index, i) : inked (image, i, index);
        if (ink && ! inside)
            ++runs;
        inside = ink;
    }
    return runs;
}

/** The longest stretch of ink along a row. */
int longestRowRun (const juce::Image& image, int y)
{
    int best = 0, current = 0;
    for (int x = 0; x < 48; ++x)
    {
        current = inked (image, x, y) ? current + 1 : 0;
        best = juce::jmax (best, current);
    }
    return best;
}

/** The lowest row with ink. */
int lowestInkRow (const juce::Image& image)
{
    for (int y = 47; y >= 0; --y)
        for (int x = 0; x < 48; ++x)
            if (inked (image, x, y))
                return y;
    return -1;
}
} // namespace

TEST (AppIcons, ShapesSayWhatTheyAreFor)
{
    const auto& icons = AppIcons::get();

    {
        SCOPED_TRACE ("menu: three bars");
        const auto image = renderIcon (icons.menuIcon);
        EXPECT_EQ (inkRuns (image, 24, true), 3);
        int wideBars = 0;
        for (int y = 0; y < 48; ++y)
            if (longestRowRun (image, y) >= 24)
                ++wideBars;
        EXPECT_GE (wideBars, 6); // three bars, each a couple of rows thick
    }
    {
        SCOPED_TRACE ("cancel: a cross in a circle");
        const auto image = renderIcon (icons.cancelIcon);
        EXPECT_TRUE (inked (image, 24, 24)); // where the strokes cross
        EXPECT_EQ (inkRuns (image, 24, false), 3); // ring, crossing, ring
        EXPECT_EQ (inkRuns (image, 24, true), 3);
        EXPECT_FALSE (inked (image, 24, 17)); // between the ring and the crossing
    }
    {
        SCOPED_TRACE ("queue: a tray with a downward arrow");
        const auto image = renderIcon (icons.queueIcon);
        EXPECT_GE (inkRuns (image, 24, true), 2); // the arrow's shaft above the tray
        int top = 0;
        while (top < 47 && ! inked (image, 24, top))
            ++top;
        EXPECT_LT (longestRowRun (image, top + 4), 12); // a narrow shaft, not a bar
        EXPECT_GE (longestRowRun (image, lowestInkRow (image)), 28); // the tray's floor
        EXPECT_FALSE (inked (image, 9, 14)); // open above the tray's side walls
    }
}
