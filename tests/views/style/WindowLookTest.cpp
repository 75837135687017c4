/*
 * Checks how GUI_LookAndFeel draws document windows: the title bar, the frame, and the window
 * buttons when normal, hovered, toggled and disabled. Tests that open a window wait until it
 * shows, then look at it in one of two ways. Painting into an image gives exact pixels in the
 * window's own coordinates. Grabbing the screen also covers the real pointer and the X server's
 * delay, so those checks poll until the expected colour arrives.
 */
#include "ViewTestSupport.h"

#include "views/style/GuiPalette.h"
#include "views/style/OS_DocumentWindowButton.h"

#include <TestEnvironment.h>
#include <WindowTestSupport.h>

#include <gtest/gtest.h>

namespace
{
/** A resizable window with JUCE's own title bar, as the main window has on Linux. */
class TestDocumentWindow : public juce::DocumentWindow
{
public:
    // The content gets its size before it is attached, because the window then fits itself around
    // it: 800 x 500 plus frame and title bar. Being a member, it is attached as non-owned, so the
    // window does not delete it. The window becomes visible last, with its place and look settled.
    explicit TestDocumentWindow (const juce::String& name, bool buttonsOnLeft = false)
        : juce::DocumentWindow (name, juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        setUsingNativeTitleBar (false);
        setTitleBarHeight (GUI_LookAndFeel::titleBarHeight);
        setTitleBarButtonsRequired (juce::DocumentWindow::allButtons, buttonsOnLeft);
        setResizable (true, false);
        content.setOpaque (true);
        content.setSize (800, 500);
        setContentNonOwned (&content, true);
        setTopLeftPosition (100, 80);
        setVisible (true);
    }

    // JUCE's default implementation asserts, as a window has to decide itself what closing means.
    void closeButtonPressed() override {}

    /** A plain grey content so the frame around it stands out. */
    struct Content : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff808080)); }
    } content;

    // Gives false when the window does not show within 5 seconds, and then leaves the pointer
    // where it is, since && stops at a false first operand.
    bool waitUntilShowing()
    {
        const bool shown = TazuTest::pumpUntil ([this]
                                                { return isShowing() && getPeer() != nullptr; },
                                                5000);
        toFront (true);
        // Settled once the window has handled what the server sent before a pointer move.
        return shown && TazuTest::movePointerOnto (content, content.getLocalBounds().getCentre());
    }
};

juce::Colour screenPixel (const juce::Image& screen, juce::Point<int> p)
{
    return screen.getPixelAt (p.x, p.y);
}

// Alpha is left out: 0x80ffffff and 0xffffffff both give "FFFFFF", so a check that cares about
// coverage has to look at alpha itself.
std::string rgb (juce::Colour c)
{
    return c.toDisplayString (false).toStdString();
}
} // namespace

class WindowLookTest : public ::testing::Test
{
protected:
    // Built before the test body and destroyed after it, so it outlives the windows the body
    // creates.
    ViewTest::ScopedAppLookAndFeel lookAndFeel;
};

TEST_F (WindowLookTest, OnlyWindowsNamedAfterTheApplicationGetItsTitleBar)
{
    struct Row
    {
        const char* name;
        bool applicationTitleBar;
    };
    // The name has to begin with "Tazu Dorvo" in this exact case; a version, other text or nothing
    // may follow.
    const Row table[] = {
        { "Tazu Dorvo 3.1.8", true },
        { "Tazu Dorvo", true },
        { "Tazu Dorvo - Support", true },
        { "tazu dorvo 3.1.8", false },
        { "Logging window", false },
    };

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.name);
        TestDocumentWindow window (row.name);
        ASSERT_TRUE (window.waitUntilShowing());
        // On screen once the server shows the grey content.
        const auto centre = window.content.getScreenBounds().getCentre();
        // Until the grey arrives, a grab may still show what lay there before the window opened.
        const auto screen = ViewTest::grabScreenShowing ([centre] (const juce::Image& shown)
                                                         { return ViewTest::colourDistance (shown.getPixelAt (centre.x, centre.y), juce::Colour (0xff808080)) <= 2; });
        ASSERT_TRUE (screen.isValid()) << "the window's content did not show on screen";

        const auto border = window.getBorderThickness();
        const auto origin = window.getScreenPosition();
        // Left part of the title bar: no buttons, no text.
        const auto titleSpot = origin + juce::Point<int> (border.getLeft() + 20, border.getTop() + 13);
        // A band 240 wide around the middle: for a window 810 wide, columns 285 to 524 of the
        // window.
        const auto titleArea = juce::Rectangle<int> (origin.x + window.getWidth() / 2 - 120, origin.y + border.getTop(), 240, GUI_LookAndFeel::titleBarHeight);

        if (row.applicationTitleBar)
        {
            EXPECT_EQ (rgb (screenPixel (screen, titleSpot)), rgb (GuiPalette::titleBarBackground));
            EXPECT_TRUE (ViewTest::areaContains (screen, titleArea, GuiPalette::titleBarText, 3)) << "title text in 0xff9ca0aa";
        }
        else
        {
            EXPECT_NE (rgb (screenPixel (screen, titleSpot)), rgb (GuiPalette::titleBarBackground));
            EXPECT_FALSE (ViewTest::areaContains (screen, titleArea, GuiPalette::titleBarText, 3));
        }
    }
}

TEST_F (WindowLookTest, TheFrameIsTitleBarColourAboveAndSidebarOrContentColourBelow)
{
    TestDocumentWindow window ("Tazu Dorvo 3.1.8");
    ASSERT_TRUE (window.waitUntilShowing());
    const auto border = window.getBorderThickness();
    ASSERT_GT (border.getLeft(), 1); // a resizable window has a real frame

    // Painted off screen, so colours can be compared exactly and no other window can lie on top.
    const auto image = ViewTest::paintedImage (window);
    const int w = window.getWidth(), h = window.getHeight();
    const int sidebarEdge = border.getLeft() + GUI_LookAndFeel::sidebarWidth;
    struct Row
    {
        const char* where;
        juce::Point<int> p;
        juce::Colour colour;
    };
    // The points sit 1 or 2 pixels inside the window's outline, within the frame. The pair at
    // sidebarEdge - 2 and sidebarEdge + 2 pins the colour change to within four columns.
    const Row table[] = {
        { "top edge", { w / 3, 1 }, GuiPalette::titleBarBackground },
        { "left edge in the title bar", { 1, border.getTop() + 20 }, GuiPalette::titleBarBackground },
        { "left edge below the title bar", { 1, h / 2 }, GuiPalette::sidebarBackground },
        { "bottom edge under the sidebar", { sidebarEdge - 2, h - 2 }, GuiPalette::sidebarBackground },
        { "bottom edge under the content", { sidebarEdge + 2, h - 2 }, GuiPalette::contentBackground },
        { "right edge below the title bar", { w - 2, h / 2 }, GuiPalette::contentBackground },
        { "bottom right corner (no resizer drawn)", { w - 2, h - 2 }, GuiPalette::contentBackground },
    };
    for (const auto& row : table)
        EXPECT_EQ (rgb (image.getPixelAt (row.p.x, row.p.y)), rgb (row.colour)) << row.where;
}

TEST_F (WindowLookTest, WindowButtonsAreFortyFourByThirtyFromTheOuterCorner)
{
    for (bool onLeft : { false, true })
    {
        SCOPED_TRACE (onLeft ? "left" : "right");
        TestDocumentWindow window ("Tazu Dorvo 3.1.8", onLeft);
        ASSERT_TRUE (window.waitUntilShowing());

        auto* close = window.getCloseButton();
        auto* maximise = window.getMaximiseButton();
        auto* minimise = window.getMinimiseButton();
        ASSERT_TRUE (close != nullptr && maximise != nullptr && minimise != nullptr);
        // The look and feel has to supply the button class; JUCE's own buttons would fail the
        // cast.
        EXPECT_NE (dynamic_cast<OS_DocumentWindowButton*> (close), nullptr);
        EXPECT_EQ (close->getName(), "close");
        EXPECT_EQ (maximise->getName(), "maximise");
        EXPECT_EQ (minimise->getName(), "minimise");

        const int w = window.getWidth();
        // In the order close, maximise, minimise. Close takes the outer corner on both sides, but
        // the other two do not mirror: counted from the left corner minimise comes second, from
        // the right corner maximise does. With w = 810 the right-hand ones start at 766, 722 and
        // 678.
        const auto expected = onLeft ? std::array<juce::Rectangle<int>, 3> { juce::Rectangle<int> (0, 0, 44, 30), { 88, 0, 44, 30 }, { 44, 0, 44, 30 } }
                                     : std::array<juce::Rectangle<int>, 3> { juce::Rectangle<int> (w - 44, 0, 44, 30), { w - 88, 0, 44, 30 }, { w - 132, 0, 44, 30 } };
        EXPECT_EQ (close->getBounds(), expected[0]);
        EXPECT_EQ (maximise->getBounds(), expected[1]);
        EXPECT_EQ (minimise->getBounds(), expected[2]);
    }
}

TEST_F (WindowLookTest, UnderThePointerTheCloseButtonTurnsRedAndTheOthersFaintlyWhite)
{
    TestDocumentWindow window ("Tazu Dorvo 3.1.8");
    ASSERT_TRUE (window.waitUntilShowing());

    struct Row
    {
        juce::Button* button;
        juce::Colour hovered;
    };
    // The opaque red replaces the background, while 0x33 is an alpha of 51 / 255 = 0.2: a
    // background channel of 20 would become 20 + 0.2 x 235 = 67.
    const Row table[] = {
        { window.getCloseButton(), juce::Colour (0xffff0000) },
        { window.getMaximiseButton(), GuiPalette::titleBarBackground.overlaidWith (juce::Colour (0x33ffffff)) },
        { window.getMinimiseButton(), GuiPalette::titleBarBackground.overlaidWith (juce::Colour (0x33ffffff)) },
    };

    for (const auto& row : table)
    {
        ASSERT_NE (row.button, nullptr);
        SCOPED_TRACE (row.button->getName());
        const auto buttonOnScreen = row.button->getScreenBounds();
        const auto corner = buttonOnScreen.getTopLeft() + juce::Point<int> (3, 3); // away from the shape
        const auto centre = buttonOnScreen.getCentre();

        // The screen shows a repaint once it has reached the server: each check waits for it.
        juce::Image screen;
        // Leaves its last grab in screen, matching or not. The calls below ignore the result
        // because the checks after them read that grab, and so report the colour found when the
        // wait timed out.
        const auto screenShows = [&] (juce::Colour colour, int tolerance)
        {
            return TazuTest::pumpUntil ([&]
                                        {
                                            screen = ViewTest::grabScreen();
                                            return screen.isValid() && ViewTest::colourDistance (screenPixel (screen, corner), colour) <= tolerance; },
                                        10000);
        };

        // Brings the button back to its plain state, as the pointer may still be where an earlier
        // row left it. The window starts at (100, 80).
        ViewTest::movePointer ({ 20, 20 }); // outside the window
        screenShows (GuiPalette::titleBarBackground, 0);
        ASSERT_TRUE (screen.isValid());
        EXPECT_EQ (rgb (screenPixel (screen, corner)), rgb (GuiPalette::titleBarBackground)) << "no fill without the pointer";

        ViewTest::movePointer (corner);
        // Tells a pointer that never arrived from a fill that was not drawn.
        ASSERT_TRUE (row.button->isOver());
        screenShows (row.hovered, 2);
        // Saved before the check, so a failing run leaves its picture too. A strip 200 wide holds
        // the three buttons, 3 x 44 = 132.
        ViewTest::writeScreenshot (screen.getClippedImage (window.getScreenBounds().removeFromTop (40).removeFromRight (200)), "window-buttons-hover-" + row.button->getName());
        EXPECT_LE (ViewTest::colourDistance (screenPixel (screen, corner), row.hovered), 2) << rgb (screenPixel (screen, corner));

        // The white shape stays on top of the fill, inside the centred square of 0.34 x height.
        const int side = juce::roundToInt (0.34f * (float) row.button->getHeight());
        const auto square = juce::Rectangle<int> (side, side).withCentre (centre);
        EXPECT_TRUE (ViewTest::areaContains (screen, square, juce::Colours::white, 100)); // thin strokes are anti-aliased
    }
    ViewTest::movePointer ({ 20, 20 });
}

TEST_F (WindowLookTest, AMaximisedWindowShowsTheRestoreShapeOnItsMaximiseButton)
{
    TestDocumentWindow window ("Tazu Dorvo 3.1.8");
    ASSERT_TRUE (window.waitUntilShowing());
    auto* maximise = window.getMaximiseButton();
    ASSERT_NE (maximise, nullptr);
    const auto normal = ViewTest::paintedImage (*maximise);

    window.setFullScreen (true);
    // The new size reaches the window through the X server, so a pointer event is awaited before
    // the button is read.
    ASSERT_TRUE (TazuTest::movePointerOnto (window, window.getLocalBounds().getCentre())) << "the window never saw the pointer";
    EXPECT_TRUE (maximise->getToggleState());
    const auto restore = ViewTest::paintedImage (*maximise);
    window.setFullScreen (false);

    // Both fill the centred square of 0.34 x 30 = 10.2 pixels; the restore shape is the
    // square drawn smaller with the second window's outline above and to the right.
    const auto square = juce::Rectangle<int> (10, 10).withCentre ({ 22, 15 });
    EXPECT_TRUE (ViewTest::areaContains (normal, square, juce::Colours::white, 60));
    EXPECT_TRUE (ViewTest::areaContains (restore, square, juce::Colours::white, 60));
    // Counts clearly different pixels over the whole 44 x 30 button. Asking for more than 10 keeps
    // a few uneven edge pixels from passing as another shape.
    int differing = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 44; ++x)
            differing += ViewTest::colourDistance (normal.getPixelAt (x, y), restore.getPixelAt (x, y)) > 60 ? 1 : 0;
    EXPECT_GT (differing, 10);
}

TEST_F (WindowLookTest, AWindowButtonFitsItsToggledShapeWhenOnAndDimsWhenDisabled)
{
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);
    juce::Path bar;
    bar.addRectangle (0.0f, 0.45f, 1.0f, 0.1f);
    OS_DocumentWindowButton button ("maximise", juce::Colour (0x33ffffff), bar, square);
    button.setSize (44, 30);

    auto off = ViewTest::paintedImage (button);
    button.setToggleState (true, juce::dontSendNotification);
    auto on = ViewTest::paintedImage (button);

    // The shapes fill the centred 10.2-pixel square: the bar only its middle row, the square all of it.
    EXPECT_EQ (off.getPixelAt (22, 12).getAlpha(), 0);
    EXPECT_EQ (rgb (off.getPixelAt (22, 15)), rgb (juce::Colours::white));
    EXPECT_EQ (rgb (on.getPixelAt (22, 12)), rgb (juce::Colours::white));
    EXPECT_EQ (on.getPixelAt (15, 12).getAlpha(), 0); // outside the square

    // The button is still toggled on, so the square fully covers (22, 12) and the alpha there is
    // the dimming alone: 0.6 x 255 = 153.
    button.setEnabled (false); // dimmed to alpha 0.6
    auto disabled = ViewTest::paintedImage (button);
    EXPECT_NEAR (disabled.getPixelAt (22, 12).getAlpha(), 153, 2);
}
