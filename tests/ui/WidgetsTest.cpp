/*
 * Checks the small widgets: switch, icon button, spinner and cover. Many tests paint a component
 * into an image without a window and compare single pixels; others read the geometry, the
 * animation state or the focus setting directly. Animations are tested without waiting where
 * possible, by setting a position, calling a step or asking for a fixed phase, and one switch test
 * also lets the timer run.
 */
#include "Cover.h"
#include "IOSToggle.h"
#include "LookAndFeel.h"
#include "PathButton.h"
#include "Spinner.h"
#include "TestEnvironment.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Starts from a clear image, so alpha 0 in the result means that nothing was drawn there. The flag
// true leaves out the component's own alpha, so a button at half alpha still shows its full
// painted colours. The component needs its size beforehand.
juce::Image paintInto (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

// Compares channel by channel, alpha included, since blending half-transparent colours rounds.
// With the default tolerance, an expected alpha of 204 accepts 202 to 206.
bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

class SwitchTest : public ::testing::Test
{
protected:
    SwitchTest()
    {
        toggle.setLookAndFeel (&laf);
        toggle.setColour (juce::ToggleButton::tickColourId, juce::Colours::green);
        toggle.setSize (100, 20);
    }
    // The toggle lets go of the look and feel while both still exist.
    ~SwitchTest() override { toggle.setLookAndFeel (nullptr); }

    Tazu::LookAndFeel laf;
    Tazu::IOSToggle toggle { {} };
};

TEST_F (SwitchTest, GeometryOfTrackAndKnob)
{
    const auto off = paintInto (toggle);
    const auto trackOff = juce::Colours::black.withAlpha (0.8f);

    // Track 33.2 x 20, corner 10: square corners are empty, the middle is track colour.
    EXPECT_EQ (off.getPixelAt (0, 0).getAlpha(), 0);
    // The knob ends at x = 17 and the track at 33.2, so x = 30 shows bare track.
    EXPECT_TRUE (near (off.getPixelAt (30, 10), trackOff)) << off.getPixelAt (30, 10).toString();
    EXPECT_EQ (off.getPixelAt (36, 10).getAlpha(), 0) << "nothing right of the track";
    // Knob off: ellipse (3, 3, 14, 14) in light grey.
    EXPECT_TRUE (near (off.getPixelAt (10, 10), juce::Colour (0xffd3d3d3)));

    // Sets the drawn position alone. The picture follows this value, and the toggle state stays
    // off.
    toggle.position = 1.0f;
    const auto on = paintInto (toggle);
    EXPECT_TRUE (near (on.getPixelAt (5, 10), juce::Colours::green)) << "track fully on";
    // Knob moved by tw - h = 13.2 to (16.2 .. 30.2).
    EXPECT_TRUE (near (on.getPixelAt (23, 10), juce::Colours::white));
    EXPECT_TRUE (near (on.getPixelAt (10, 10), juce::Colours::green)) << "old knob place is track";
}

// The colour follows the square of the position: 0.5 * 0.5 = 0.25. The knob then covers 9.6 to
// 23.6, so the pixel at x = 31 is track.
TEST_F (SwitchTest, HalfWayTrackIsAQuarterOfTheWayOn)
{
    toggle.position = 0.5f;
    const auto image = paintInto (toggle);
    const auto expected = juce::Colours::black.withAlpha (0.8f).interpolatedWith (juce::Colours::green, 0.25f);
    EXPECT_TRUE (near (image.getPixelAt (31, 10), expected, 3)) << image.getPixelAt (31, 10).toString();
}

TEST_F (SwitchTest, DisabledIsGreyed)
{
    toggle.position = 1.0f;
    toggle.setEnabled (false);
    const auto image = paintInto (toggle);
    const auto c = image.getPixelAt (5, 10);
    EXPECT_LT (c.getSaturation(), 0.01f);
    // Green has a brightness of 128 / 255, about 0.502, so about 0.188 is expected when disabled.
    EXPECT_NEAR (c.getBrightness(), juce::Colours::green.getBrightness() * 0.375f, 0.02f);
}

// The toggle is in no window here, so a new state moves the knob straight to its end, with or
// without a notification.
TEST_F (SwitchTest, HiddenSwitchJumpsAtOnce)
{
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (toggle.position, 1.0f);
    EXPECT_FALSE (toggle.isSliding());
    toggle.setToggleState (false, juce::sendNotification);
    EXPECT_FLOAT_EQ (toggle.position, 0.0f);
}

TEST_F (SwitchTest, ShownSwitchSlidesInFiveStepsAndReverses)
{
    juce::Component window;
    window.setSize (200, 100);
    window.addAndMakeVisible (toggle);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (toggle.isShowing());

    toggle.setToggleState (true, juce::sendNotification);
    EXPECT_TRUE (toggle.isSliding());
    // The slide has been started but no step taken. As no messages are pumped until the end of the
    // test, the timer cannot add steps between the calls.
    EXPECT_FLOAT_EQ (toggle.position, 0.0f);

    toggle.step();
    toggle.step();
    // Each step moves the knob by 0.2, so two steps give 0.4 and five cover the whole way.
    EXPECT_NEAR (toggle.position, 0.4f, 1e-5f);

    // Reversed mid-way: slides back from where it is, stops only at the end.
    toggle.setToggleState (false, juce::sendNotification);
    toggle.step();
    EXPECT_NEAR (toggle.position, 0.2f, 1e-5f);
    EXPECT_TRUE (toggle.isSliding());
    toggle.step();
    EXPECT_FLOAT_EQ (toggle.position, 0.0f);
    EXPECT_FALSE (toggle.isSliding());

    toggle.setToggleState (true, juce::sendNotification);
    for (int i = 0; i < 5; ++i)
        toggle.step();
    EXPECT_FLOAT_EQ (toggle.position, 1.0f);
    EXPECT_FALSE (toggle.isSliding());

    // A state message that leaves the knob at its target starts nothing.
    toggle.setToggleState (true, juce::sendNotification);
    EXPECT_FALSE (toggle.isSliding());

    // Driven by the real timer as well.
    toggle.setToggleState (false, juce::sendNotification);
    // From here the message loop runs, so the timer has to do all five steps by itself.
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return toggle.position == 0.0f && ! toggle.isSliding(); },
                                      3000));
    // The toggle belongs to the fixture and outlives this local window, so it is taken out first.
    window.removeChildComponent (&toggle);
}

TEST (SwitchFocus, FollowsTheLookAndFeel)
{
    struct FocusLaf : Tazu::LookAndFeel
    {
        bool controlsWantKeyboardFocus() const override { return true; }
    };
    FocusLaf focusLaf;
    Tazu::LookAndFeel plain;
    Tazu::IOSToggle toggle ("x");
    Tazu::PathButton button ("ellipsis-v.svg", 0.1f, true);

    // Setting another look and feel is enough to make the controls ask again, with no parent or
    // window.
    toggle.setLookAndFeel (&focusLaf);
    button.setLookAndFeel (&focusLaf);
    EXPECT_TRUE (toggle.getWantsKeyboardFocus());
    EXPECT_TRUE (button.getWantsKeyboardFocus());
    toggle.setLookAndFeel (&plain);
    button.setLookAndFeel (&plain);
    EXPECT_FALSE (toggle.getWantsKeyboardFocus());
    EXPECT_FALSE (button.getWantsKeyboardFocus());
    // Cleared before the look-and-feel objects go out of scope.
    toggle.setLookAndFeel (nullptr);
    button.setLookAndFeel (nullptr);
}

// The margin is a tenth of the height: 2.4 at 24, which leaves 24 - 4.8 = 19.2. In a button 60
// wide the square stays at the left. With squareIcon off the icon area widens to 60 - 4.8 = 55.2,
// still with the margin of 2.4.
TEST (PathButtonTest, IconAreaAndSquareIcon)
{
    Tazu::PathButton button ("ellipsis-v.svg", 0.1f, true);
    button.setSize (24, 24);
    button.setVisible (true);
    EXPECT_EQ (button.getIconArea(), juce::Rectangle<float> (2.4f, 2.4f, 19.2f, 19.2f));

    button.setSize (60, 24);
    EXPECT_EQ (button.getIconArea(), juce::Rectangle<float> (2.4f, 2.4f, 19.2f, 19.2f));
    button.squareIcon = false;
    EXPECT_EQ (button.getIconArea(), juce::Rectangle<float> (2.4f, 2.4f, 55.2f, 19.2f));
}

TEST (PathButtonTest, DrawsOnlyInItsSquareAndDimsWhenDisabled)
{
    Tazu::LookAndFeel laf;
    Tazu::PathButton button ("ellipsis-v.svg", 0.1f, true);
    button.setLookAndFeel (&laf);
    button.setColour (Tazu::PathButton::backgroundColourId, juce::Colours::red);
    button.setColour (Tazu::PathButton::iconColourId, juce::Colour (0xff40c0ff));
    // Square corners, so that the pixel at (1, 1) is plain background.
    button.cornerSize = 0.0f;
    button.setSize (60, 24);

    auto image = paintInto (button);
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (40, 12).getAlpha(), 0) << "nothing outside the left square";
    EXPECT_EQ (image.getPixelAt (12, 12), juce::Colour (0xff40c0ff)) << "middle dot";

    button.setEnabled (false);
    // Disabling works twice: it halves the component's alpha, and it greys and darkens the
    // colours. paintInto leaves the alpha out, so the image shows the second effect alone:
    // brightness 1.0 becomes 0.375.
    EXPECT_NEAR (button.getAlpha(), 0.5f, 0.005f);
    image = paintInto (button);
    const auto dimmed = image.getPixelAt (12, 12);
    EXPECT_LT (dimmed.getSaturation(), 0.01f);
    EXPECT_NEAR (dimmed.getBrightness(), juce::Colour (0xff40c0ff).getBrightness() * 0.375f, 0.02f);
    button.setEnabled (true);
    EXPECT_FLOAT_EQ (button.getAlpha(), 1.0f);

    // Transparent background and a missing icon draw nothing at all.
    button.setColour (Tazu::PathButton::backgroundColourId, juce::Colours::transparentBlack);
    button.iconSpec = "missing.svg";
    button.cornerSize = 1.0f;
    image = paintInto (button);
    // Samples every third pixel, 20 by 8 points, and stops at the first one that is not empty.
    for (int y = 0; y < 24; y += 3)
        for (int x = 0; x < 60; x += 3)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
    button.setLookAndFeel (nullptr);
}

// This look and feel knows nothing of the button's colour ids, so the button has to bring its own
// defaults: no background and a half-transparent icon.
TEST (PathButtonTest, OwnDefaultsUnderAnotherLookAndFeel)
{
    juce::LookAndFeel_V4 plain;
    Tazu::PathButton button ("ellipsis-v.svg", 0.1f, true);
    button.setLookAndFeel (&plain);
    button.setSize (24, 24);
    button.setVisible (true);
    const auto image = paintInto (button);
    EXPECT_TRUE (near (image.getPixelAt (12, 12), juce::Colour (0x80f5f5f5), 3)) << "the toolkit's icon colour";
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
    button.setLookAndFeel (nullptr);
}

TEST (PathButtonTest, ClickPassesModifiers)
{
    Tazu::PathButton button ("ellipsis-v.svg", 0.1f, true);
    button.setSize (24, 24);
    button.setVisible (true);
    std::vector<juce::ModifierKeys> seen;
    int plainClicks = 0;
    // Stores a copy, as the reference may not outlast the callback.
    button.onClickWithModifiers = [&] (const juce::ModifierKeys& m)
    { seen.push_back (m); };
    button.onClick = [&]
    { ++plainClicks; };

    // A click with the right button and Shift held, as the mouse delivers it.
    const juce::ModifierKeys mods (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::shiftModifier);
    const auto press = TazuUiTest::mouseEventAt (button, { 12, 12 }, mods);
    juce::Component& component = button; // the mouse callbacks are public there
    // The press and the release use the same point inside the button, which makes them one click.
    // Both callbacks must then run once.
    component.mouseDown (press);
    component.mouseUp (press);

    ASSERT_EQ (seen.size(), 1u);
    EXPECT_TRUE (seen[0].isShiftDown());
    EXPECT_TRUE (seen[0].isRightButtonDown());
    EXPECT_FALSE (seen[0].isCtrlDown());
    EXPECT_EQ (plainClicks, 1) << "the usual click notification follows";
}

// A phase in degrees and the arc length expected there.
struct ArcRow
{
    float phase;
    float length;
};

TEST (SpinnerMotion, ArcLengthOverOneCycle)
{
    // The length rests at 22.5 up to phase 90, grows by 3.5 per degree up to 180 and shrinks by
    // 1.75 per degree up to 360. For example, 135 gives 22.5 + 45 * 3.5 = 180, and 270 gives 337.5
    // - 90 * 1.75 = 180.
    const ArcRow rows[] = { { 0, 22.5f }, { 45, 22.5f }, { 89.9f, 22.5f }, { 135, 180.0f }, { 180, 337.5f }, { 270, 180.0f }, { 359, 24.25f } };
    for (const auto& row : rows)
    {
        const auto arc = Tazu::SpinnerArc::atPhase (row.phase);
        EXPECT_NEAR (arc.endDegrees - arc.startDegrees, row.length, 0.01f) << row.phase;
        // The whole arc turns as well: a full cycle of 360 gives 2.25 pi, one turn and an eighth.
        EXPECT_NEAR (arc.rotationRadians, row.phase * juce::MathConstants<float>::pi / 160.0f, 1e-5f);
    }
    // Ten units of time make one degree of phase, so the cycle starts again at 3600.
    EXPECT_FLOAT_EQ (Tazu::SpinnerArc::atTime (3600).phase, 0.0f);
    EXPECT_FLOAT_EQ (Tazu::SpinnerArc::atTime (3610).phase, 1.0f);
    EXPECT_FLOAT_EQ (Tazu::SpinnerArc::atTime (1800).phase, 180.0f);
}

TEST (SpinnerBar, ThinBarGrowsFromTheLeft)
{
    Tazu::Spinner spinner;
    spinner.thickness = 4.0f;
    spinner.setSize (250, 8);

    juce::Path track, progress;
    spinner.getShapes (180.0f, track, progress);
    // The line is inset by half the thickness at both ends, so it runs from 2 to 248, and half a
    // cycle fills 123 of its 246 pixels.
    EXPECT_NEAR (track.getBounds().getX(), 2.0f, 0.01f);
    EXPECT_NEAR (track.getBounds().getWidth(), 246.0f, 0.01f);
    EXPECT_NEAR (track.getBounds().getY(), 4.0f, 0.01f);
    EXPECT_NEAR (progress.getBounds().getWidth(), 123.0f, 0.01f);

    // Painted: the coloured part from the left, the track after it.
    juce::Image image (juce::Image::ARGB, 250, 8, true);
    {
        // The inner block ends the drawing before the pixels are read. At phase 90 the bar is 61.5
        // long and ends near x = 65 with its round cap, so x = 30 is coloured and x = 200 is
        // track. The stroke covers rows 2 to 5 and leaves row 0 empty.
        juce::Graphics g (image);
        juce::Path t, p;
        spinner.getShapes (90.0f, t, p);
        const juce::PathStrokeType stroke (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour (spinner.findColour (Tazu::Spinner::backgroundColourId));
        g.strokePath (t, stroke);
        g.setColour (spinner.findColour (Tazu::Spinner::foregroundColourId));
        g.strokePath (p, stroke);
    }
    EXPECT_EQ (image.getPixelAt (30, 4), juce::Colour (0xffff8040));
    EXPECT_EQ (image.getPixelAt (200, 4).getARGB(), juce::Colour (0xdd000000).getARGB());
    EXPECT_EQ (image.getPixelAt (200, 0).getAlpha(), 0);

    // A square spinner is a ring.
    spinner.setSize (100, 100);
    // The paths are used again, so getShapes must replace what they held: with the old bar still
    // in them the width would be at least 246, not 100 - 4 = 96.
    spinner.getShapes (180.0f, track, progress);
    EXPECT_NEAR (track.getBounds().getWidth(), 96.0f, 0.01f);
    EXPECT_GT (progress.getBounds().getWidth(), 50.0f);
}

// The spinner is on no desktop here: its own visible flag decides, together with those of its
// parents.
TEST (SpinnerBar, AnimatesExactlyWhileVisible)
{
    Tazu::Spinner spinner;
    EXPECT_FALSE (spinner.isAnimating());
    spinner.setVisible (true);
    EXPECT_TRUE (spinner.isAnimating());
    spinner.setVisible (false);
    EXPECT_FALSE (spinner.isAnimating());
    spinner.setVisible (true);
    EXPECT_TRUE (spinner.isAnimating());
}

TEST (SpinnerBar, AHiddenParentStopsTheAnimation)
{
    // A loading screen hidden with its spinner left visible.
    juce::Component screen, page;
    Tazu::Spinner spinner;
    page.addAndMakeVisible (screen);
    screen.addAndMakeVisible (spinner);
    // Components start out invisible, so the page still holds the animation back although screen
    // and spinner are visible.
    EXPECT_FALSE (spinner.isAnimating()) << "the page is not visible";
    page.setVisible (true);
    EXPECT_TRUE (spinner.isAnimating());
    screen.setVisible (false);
    EXPECT_FALSE (spinner.isAnimating());
    screen.setVisible (true);
    EXPECT_TRUE (spinner.isAnimating());

    // Moved out of its hidden parent, a visible spinner animates again.
    screen.setVisible (false);
    // Removing the spinner leaves its visible flag set, and without a parent that flag alone
    // counts.
    screen.removeChildComponent (&spinner);
    EXPECT_TRUE (spinner.isAnimating());
    // Unlike addAndMakeVisible, this leaves the flag alone, so the hidden parent is what stops the
    // animation.
    screen.addChildComponent (spinner);
    EXPECT_FALSE (spinner.isAnimating());
}

TEST (CoverTest, SpinnerSquareAboveTheMiddle)
{
    Tazu::Cover cover;
    cover.setSize (640, 480);
    // Centred across, with 200 left at each side. The spinner's middle is at y = 80 + 120 = 200,
    // which is 40 above the cover's middle.
    EXPECT_EQ (cover.spinner.getBounds(), juce::Rectangle<int> (200, 80, 240, 240));
    cover.setSize (200, 600);
    EXPECT_EQ (cover.spinner.getWidth(), 0);
    EXPECT_EQ (cover.textColour.getARGB(), 0xb2fc8152u);
    EXPECT_EQ (cover.backgroundColour.getARGB(), 0x80202730u);
}

} // namespace
