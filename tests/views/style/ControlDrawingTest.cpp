/*
 * Draws the look and feel's controls into images and compares single pixels, or counts of matching
 * pixels, with the palette. Some tests call a drawing method directly, which lets them pass the
 * pointer state or progress as arguments; others paint a whole component, so that its size and
 * enabled state take part. Sample points are chosen away from rounded corners and captions, and
 * small tolerances absorb rounding in blended colours. The fixture keeps the application's look
 * and feel installed for the length of a test.
 */
#include "ViewTestSupport.h"

#include "views/style/GUI_Background.h"
#include "views/style/GuiPalette.h"

#include <IOSToggle.h>
#include <Modal.h>

#include <gtest/gtest.h>

namespace
{
// The text includes the alpha digits, so two equal strings also mean equal opacity. Comparing text
// makes a failure show readable hex values.
std::string rgb (juce::Colour c)
{
    return c.toDisplayString (true).toStdString();
}

/** The columns of a row that are within the tolerance of a colour. */
int countInRow (const juce::Image& image, int y, juce::Colour colour, int tolerance = 2)
{
    // A column blended between two colours matches neither unless it is within the tolerance,
    // which is why callers allow a difference of 2 in the totals.
    int n = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        n += ViewTest::colourDistance (image.getPixelAt (x, y), colour) <= tolerance ? 1 : 0;
    return n;
}
} // namespace

class ControlDrawingTest : public ::testing::Test
{
protected:
    ViewTest::ScopedAppLookAndFeel app;
    // Refers to an object inside app and must stay declared after it, because members are
    // initialised in the order of their declaration.
    GUI_LookAndFeel& lookAndFeel = app.lookAndFeel;
};

TEST_F (ControlDrawingTest, AProgressBarFillsItsShareInGreenOverTheDarkTrack)
{
    struct Row
    {
        double progress;
        int greenColumns; // of the top row, inside the rounded ends
    };
    // At 0.5 the fill takes 200 of the 400 columns. A negative value, which JUCE uses for progress
    // of unknown length, has to leave the plain track.
    const Row table[] = { { 0.0, 0 }, { 0.5, 200 }, { 1.0, 400 }, { -1.0, 0 } };

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.progress);
        // juce::ProgressBar keeps a reference to this variable, so it must be declared before the
        // bar and outlive it.
        double value = row.progress;
        juce::ProgressBar bar (value);
        const auto image = ViewTest::drawnImage (400, 40, [&] (juce::Graphics& g)
                                                 { lookAndFeel.drawProgressBar (g, bar, 400, 40, row.progress, "Copying"); });

        // Row 5 lies below the rounded corners and above the text.
        const int green = countInRow (image, 5, GuiPalette::progressFill);
        const int track = countInRow (image, 5, GuiPalette::sidebarBackground);
        EXPECT_NEAR (green, row.greenColumns, 2);
        EXPECT_NEAR (track, 400 - row.greenColumns, 2);
        // Samples on both sides of the edge make sense just for a partly filled bar: at 0 and at
        // 400 columns, one of them would be at x = -6 or x = 406, outside the image.
        if (row.greenColumns > 0 && row.greenColumns < 400)
        {
            EXPECT_EQ (rgb (image.getPixelAt (row.greenColumns - 6, 5)), rgb (GuiPalette::progressFill));
            EXPECT_EQ (rgb (image.getPixelAt (row.greenColumns + 6, 5)), rgb (GuiPalette::sidebarBackground));
        }
        // The text is drawn in white in the middle, also without a bar.
        EXPECT_TRUE (ViewTest::areaContains (image, { 150, 10, 100, 20 }, juce::Colours::white, 30));
    }

    double value = 1.0;
    juce::ProgressBar bar (value);
    EXPECT_FALSE (lookAndFeel.isProgressBarOpaque (bar)) << "its corners are rounded";
}

TEST_F (ControlDrawingTest, ASwitchSlidesItsKnobToGreenAndDimsWhenDisabled)
{
    struct Row
    {
        bool on;
        bool enabled;
        int knobCentreX; // track at x = 200 - 17 - 17 = 166 for a 200-wide button
        juce::Colour knob;
    };
    const auto offKnob = juce::Colour (0xff606e7e);
    // The track is 34 pixels wide and ends at the button's right edge. The knob centre is 2 + 6
    // pixels in when off, at x = 174, and 17 further when on, at x = 191. Disabled switches use
    // the same places with colours at 0.375 of their brightness.
    const Row table[] = {
        { false, true, 166 + 2 + 6, offKnob },
        { true, true, 166 + 2 + 17 + 6, GuiPalette::progressFill },
        { false, false, 166 + 2 + 6, offKnob.withMultipliedBrightness (0.375f) },
        { true, false, 166 + 2 + 17 + 6, GuiPalette::progressFill.withMultipliedBrightness (0.375f) },
    };
    // Ties the literal grey to the palette: it is 60 percent of the way from the sidebar
    // background to the text colour. If either palette entry changes, this check fails and points
    // to the literal.
    EXPECT_EQ (rgb (GuiPalette::sidebarBackground.interpolatedWith (GuiPalette::primaryText, 0.6f)), rgb (offKnob));

    for (const auto& row : table)
    {
        SCOPED_TRACE (juce::String (row.on ? "on" : "off") + (row.enabled ? "" : ", disabled"));
        juce::ToggleButton button ("Notifications");
        button.setSize (200, 30);
        button.setToggleState (row.on, juce::dontSendNotification);
        button.setEnabled (row.enabled);
        const auto image = ViewTest::paintedImage (button);

        EXPECT_LE (ViewTest::colourDistance (image.getPixelAt (row.knobCentreX, 15), row.knob), 2) << rgb (image.getPixelAt (row.knobCentreX, 15));
        const auto track = row.enabled ? GuiPalette::toggleTrack : GuiPalette::toggleTrack.withMultipliedBrightness (0.375f);
        // Picks the end of the track that the knob leaves free, x = 172 when on and x = 194 when
        // off, so the sample shows the track colour.
        const int otherEnd = row.on ? 166 + 6 : 166 + 28;
        EXPECT_LE (ViewTest::colourDistance (image.getPixelAt (otherEnd, 15), track), 2) << rgb (image.getPixelAt (otherEnd, 15));
        // The caption sits left of the switch, in the text colour.
        const auto text = row.enabled ? GuiPalette::primaryText : GuiPalette::primaryText.withMultipliedBrightness (0.375f);
        EXPECT_TRUE (ViewTest::areaContains (image, { 0, 0, 154, 30 }, text, 8));
        // The caption must not contain the colour of the opposite state either. Without this, a
        // caption drawn in both shades would pass.
        EXPECT_FALSE (ViewTest::areaContains (image, { 0, 0, 154, 30 }, row.enabled ? text.withMultipliedBrightness (0.375f) : GuiPalette::primaryText, 8));
    }

    Tazu::IOSToggle sliding ("");
    sliding.setSize (34, 17);
    // Setting the position directly gives a fixed halfway picture without running the slide. The
    // knob centre is then at 2 + 8.5 + 6 = 16.5, so pixel 17 lies inside it.
    sliding.position = 0.5f; // halfway: knob at x + 2 + 8.5, between grey and green
    const auto image = ViewTest::paintedImage (sliding);
    EXPECT_LE (ViewTest::colourDistance (image.getPixelAt (17, 8), juce::Colour (0xff606e7e).interpolatedWith (GuiPalette::progressFill, 0.5f)), 3);
}

TEST_F (ControlDrawingTest, TranslucentButtonColoursGetDenserUnderThePointerOpaqueOnesDoNot)
{
    struct Row
    {
        juce::Colour colour;
        bool over;
    };
    const Row table[] = {
        { juce::Colour (0x40ffffff), false },
        { juce::Colour (0x40ffffff), true },
        { juce::Colour (0xff27313c), false },
        { juce::Colour (0xff27313c), true },
    };
    std::vector<juce::Colour> centres;
    for (const auto& row : table)
    {
        juce::TextButton button;
        button.setSize (80, 30);
        const auto image = ViewTest::drawnImage (80, 30, [&] (juce::Graphics& g)
                                                 { lookAndFeel.drawButtonBackground (g, button, row.colour, row.over, false); });
        // Only the background is drawn, so the centre pixel is free of any caption.
        centres.push_back (image.getPixelAt (40, 15));
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
    }
    EXPECT_NEAR (centres[0].getAlpha(), 0x40, 1);
    // The first layer has alpha 0x20 = 32. Drawing 0x40 = 64 over it adds 64 * 223 / 255, about
    // 55, which makes 87 instead of the 64 seen without the pointer.
    EXPECT_NEAR (centres[1].getAlpha(), 0x20 + 0x40 * (255 - 0x20) / 255, 2); // half alpha first, then the colour
    EXPECT_EQ (rgb (centres[2]), rgb (centres[3]));
}

TEST_F (ControlDrawingTest, TheBackgroundGlowsFromTheTopLeftIntoTheContentColour)
{
    GUI_Background background;
    EXPECT_EQ (background.getBounds(), juce::Rectangle<int> (168, 0, 548, 548));
    EXPECT_TRUE (background.isOpaque());
    // At this size the glow has a radius of 400, the full height. The bottom left pixel is just at
    // its end, the bottom right one is about 720 away and thus well past it, and (0, 200) is
    // halfway.
    background.setSize (600, 400);
    const auto image = ViewTest::paintedImage (background);

    EXPECT_LE (ViewTest::colourDistance (image.getPixelAt (0, 0), GuiPalette::backgroundGlow), 2);
    EXPECT_LE (ViewTest::colourDistance (image.getPixelAt (0, 399), GuiPalette::contentBackground), 3);
    EXPECT_LE (ViewTest::colourDistance (image.getPixelAt (599, 399), GuiPalette::contentBackground), 2);
    // Halfway along the radius the colour lies between the two.
    const auto middle = image.getPixelAt (0, 200);
    EXPECT_LE (ViewTest::colourDistance (middle, GuiPalette::backgroundGlow.interpolatedWith (GuiPalette::contentBackground, 0.5f)), 3);
    // An opaque component promises to cover all its pixels, because JUCE then skips painting what
    // is behind it. The bottom row is where the glow has run out.
    for (int x : { 0, 300, 599 })
        EXPECT_EQ (image.getPixelAt (x, 399).getAlpha(), 255);
}

TEST_F (ControlDrawingTest, ModalPanelsHaveTheGlowAndTheirTitleButtonsTheirColours)
{
    struct Panel : Tazu::Modal
    {
    } modal;
    modal.setName ("Settings");
    modal.setSize (500, 300);
    juce::TextButton ok ("OK"), cancel ("Cancel");
    // This property alone separates the two buttons: the one that carries it gets the default
    // fill, and the other gets the plain one.
    ok.getProperties().set ("defaultButton", true);
    for (auto* b : { &ok, &cancel })
    {
        b->setSize (120, 40);
        modal.addAndMakeVisible (b);
    }

    const auto panel = ViewTest::drawnImage (500, 300, [&] (juce::Graphics& g)
                                             { lookAndFeel.drawModalBackground (g, modal, 6.0f); });
    // The samples are 3 pixels in from opposite corners: the glow starts at the top left and has
    // faded into the content colour at the bottom right.
    EXPECT_LE (ViewTest::colourDistance (panel.getPixelAt (3, 3), GuiPalette::backgroundGlow), 3);
    EXPECT_LE (ViewTest::colourDistance (panel.getPixelAt (499 - 3, 299 - 3), GuiPalette::contentBackground), 2);
    EXPECT_TRUE (ViewTest::areaContains (panel, { 150, 20, 200, 60 }, GuiPalette::modalTitle, 3)) << "title centred in the top 100 pixels";
    EXPECT_FALSE (ViewTest::areaContains (panel, { 0, 100, 500, 200 }, GuiPalette::modalTitle, 3));

    struct Row
    {
        juce::Button* button;
        bool over, enabled;
        juce::Colour fill;
    };
    // The pointer lightens or darkens the default fill slightly through contrasting. Disabling
    // removes its saturation first and then lowers the brightness to 0.375, so the green becomes a
    // dark grey.
    const Row rows[] = {
        { &ok, false, true, GuiPalette::modalDefaultButton },
        { &ok, true, true, GuiPalette::modalDefaultButton.contrasting (0.1f) },
        { &ok, false, false, GuiPalette::modalDefaultButton.withSaturation (0.0f).withMultipliedBrightness (0.375f) },
        { &cancel, false, true, GuiPalette::modalButton },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.button->getButtonText() + (row.over ? " over" : "") + (row.enabled ? "" : " disabled"));
        row.button->setEnabled (row.enabled);
        const auto image = ViewTest::drawnImage (120, 40, [&] (juce::Graphics& g)
                                                 { lookAndFeel.drawModalButton (g, *row.button, row.over, false, {}); });
        // This point is inside the fill but far from the centred caption, whose pixels would spoil
        // the comparison.
        EXPECT_LE (ViewTest::colourDistance (image.getPixelAt (5, 5), row.fill), 2) << rgb (image.getPixelAt (5, 5));
        row.button->setEnabled (true);
    }
}
