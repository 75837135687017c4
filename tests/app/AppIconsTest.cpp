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
