// A real popup menu and a real tooltip on the X server, captured and checked.

#include "DesktopCapture.h"
#include "DesktopDropshadow.h"
#include "LookAndFeel.h"
#include "TestEnvironment.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Shows a button in a desktop window, opens a menu and a tooltip from it, and compares pixels read
// back from the desktop with the look and feel's own colours and layout. The fixture makes laf the
// default before any window appears, so the windows JUCE creates draw with the same object that
// supplies the expected values. Menu and tooltip open asynchronously, so the tests pump messages
// until a window is visible and only then capture. The shadow test at the end does without the
// fixture: it works on plain child components, with direct calls and no pumping.
class RealWindowsTest : public ::testing::Test
{
protected:
    RealWindowsTest()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&laf);
        scene.setBounds (40, 40, 400, 300);
        button.setBounds (20, 20, 140, 30);
        scene.addAndMakeVisible (button);
        scene.addToDesktop (0);
        scene.setVisible (true);
        scene.setWantsKeyboardFocus (true);
        scene.toFront (true);
        scene.grabKeyboardFocus();
        TazuTest::pump (200);
    }

    // Menus go first, with time to close, while laf is still the default they draw with. The
    // default is then cleared before the laf member is destroyed.
    ~RealWindowsTest() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        TazuTest::pump (100);
        scene.removeFromDesktop();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // The menu's own window: where semi-transparent windows exist, the menu's drop shadow
    // is a desktop window too, larger than the menu, and may come first.
    juce::Component* otherWindow() const
    {
        for (auto* c : TazuGallery::visibleWindows())
            if (c != &scene && dynamic_cast<Tazu::DesktopDropshadow*> (c) == nullptr)
                return c;
        return nullptr;
    }

    // Moves the real pointer, then hands the same position to the scene's peer as a mouse event,
    // so JUCE handles the move without waiting for the X server to report it. The scene must be on
    // the desktop, as its peer is used unchecked.
    void moveMouseTo (juce::Point<float> screenPos)
    {
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (screenPos);
        auto* peer = scene.getPeer();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screenPos), juce::ModifierKeys(), juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    }

    // Declared before the components, so it is destroyed after them.
    Tazu::LookAndFeel laf;
    juce::Component scene;
    juce::TextButton button { "Menu" };
};

TEST_F (RealWindowsTest, PopupMenuLooksAsDrawn)
{
    juce::PopupMenu menu;
    menu.addItem (1, "Download");
    menu.addItem (2, "Verify");
    menu.addSeparator();
    menu.addItem (3, "Uninstall", false);
    // Another process on the same X server may take the focus, and JUCE closes the
    // menus of an application in the background: try again a few times.
    juce::Component* window = nullptr;
    for (int attempt = 0; attempt < 5 && window == nullptr; ++attempt)
    {
        scene.toFront (true);
        scene.grabKeyboardFocus();
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button));
        TazuTest::pumpUntil ([&]
                             { return otherWindow() != nullptr; },
                             3000);
        TazuTest::pump (200);
        // Looked up again after the pause: a menu that opened but was closed meanwhile gives null
        // here, and the loop makes another attempt.
        window = otherWindow();
    }
    ASSERT_NE (window, nullptr) << "no menu window";

    // Opens below its button, at least as wide as the border of 10 on each side.
    EXPECT_GE (window->getScreenY(), button.getScreenBounds().getBottom() - 1);
    EXPECT_GT (window->getWidth(), 20);

    // The capture covers just the menu, so pixel (0, 0) is its top-left corner. Row 0 is the
    // outline and row 4 lies in the border above the first item.
    const auto image = TazuGallery::captureDesktop (window->getScreenBounds());
    const auto background = laf.findColour (juce::PopupMenu::backgroundColourId);
    const auto border = background.interpolatedWith (laf.findColour (juce::PopupMenu::textColourId), 0.1f);
    EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, 4), background);
    EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, 0), border) << "outline in the background towards the text";

    // Text ink of the menu's text colour somewhere in the first item.
    const auto text = laf.findColour (juce::PopupMenu::textColourId);
    // Smoothed glyph edges have mixed colours, so a single pixel of the exact text colour is
    // enough.
    bool ink = false;
    for (int y = 10; y < 36 && ! ink; ++y)
        for (int x = 10; x < image.getWidth() - 10 && ! ink; ++x)
            ink = image.getPixelAt (x, y) == text;
    EXPECT_TRUE (ink);

    // A drop shadow follows the menu only where semi-transparent windows exist.
    int shadows = 0;
    for (auto* c : TazuGallery::visibleWindows())
        if (dynamic_cast<Tazu::DesktopDropshadow*> (c) != nullptr)
            ++shadows;
    EXPECT_EQ (shadows, juce::Desktop::canUseSemiTransparentWindows() ? 1 : 0);
    EXPECT_EQ (window->isOpaque(), ! juce::Desktop::canUseSemiTransparentWindows());
}

TEST_F (RealWindowsTest, TooltipOpensAtTheMouseAsLaidOut)
{
    const juce::String tip ("Signed in as ann@example.com\n#Account 1234");
    button.setTooltip (tip);
    juce::TooltipWindow tooltipWindow (nullptr, 50);

    const auto centre = button.getScreenBounds().getCentre().toFloat();
    // Approaches in steps of 2 pixels and ends on the button's centre. With the scene at (40, 40)
    // that is (130, 75), in the top-left quarter of a 1280x1024 screen, which is why the tip is
    // expected below and to the right.
    for (auto dx : { 4.0f, 2.0f, 0.0f })
    {
        moveMouseTo (centre + juce::Point<float> (dx, 0));
        ASSERT_TRUE (TazuTest::pumpPastPosted());
    }
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return tooltipWindow.isVisible(); },
                                      3000))
        << "no tooltip";

    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    const auto area = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (mouse)->userArea;
    EXPECT_EQ (tooltipWindow.getScreenBounds(), laf.getTooltipBounds (tip, mouse, area));
    EXPECT_GT (tooltipWindow.getScreenY(), mouse.y) << "top-left quarter: below the mouse";
    EXPECT_GT (tooltipWindow.getScreenX(), mouse.x) << "and to its right";

    const auto image = TazuGallery::captureDesktop (tooltipWindow.getScreenBounds());
    const auto background = laf.findColour (juce::TooltipWindow::backgroundColourId);
    EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, image.getHeight() - 12), background);

    const auto text = laf.findColour (juce::TooltipWindow::textColourId);
    const auto dimmed = text.interpolatedWith (background, 0.5f);
    auto inkOf = [&] (juce::Colour c, int y0, int y1)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) == c)
                    return true;
        return false;
    };
    const int middle = image.getHeight() / 2;
    EXPECT_TRUE (inkOf (text, 0, middle)) << "first line in the text colour";
    EXPECT_TRUE (inkOf (dimmed, middle, image.getHeight())) << "the # line dimmed";
    // Stops 4 rows short of the middle, so ink of the second line reaching up there does not
    // count.
    EXPECT_FALSE (inkOf (dimmed, 0, middle - 4));
}

TEST (DropShadow, FollowsItsTargetAndDiesWithIt)
{
    Tazu::LookAndFeel laf;
    juce::Component parent;
    parent.setSize (300, 300);
    auto target = std::make_unique<juce::Component>();
    target->setLookAndFeel (&laf);
    target->setBounds (50, 50, 100, 80);
    parent.addAndMakeVisible (*target);

    auto* shadow = Tazu::DesktopDropshadow::attachTo (*target);
    EXPECT_EQ (shadow->getParentComponent(), &parent);
    EXPECT_EQ (shadow->getBounds(), target->getBounds().expanded (11));
    EXPECT_LT (parent.getIndexOfChildComponent (shadow), parent.getIndexOfChildComponent (target.get())) << "behind";

    target->setBounds (60, 70, 100, 80);
    // 11 pixels out on each side: 60 - 11 = 49, 70 - 11 = 59, 100 + 22 = 122, 80 + 22 = 102. No
    // messages are pumped in between, so the shadow must follow within the setBounds call.
    EXPECT_EQ (shadow->getBounds(), juce::Rectangle<int> (49, 59, 122, 102));
    target->setVisible (false);
    EXPECT_FALSE (shadow->isVisible());
    target->setVisible (true);
    EXPECT_TRUE (shadow->isVisible());

    // Painted: soft, darkest in the middle, fading out at its edge.
    juce::Image image (juce::Image::ARGB, shadow->getWidth(), shadow->getHeight(), true);
    {
        juce::Graphics g (image);
        shadow->paint (g);
    }
    // The image is 122x102, so (61, 51) is its middle. Column 11 is where the target's left edge
    // lies, and column 1 is almost at the shadow's outer edge.
    EXPECT_NEAR (image.getPixelAt (61, 51).getAlpha(), 128, 3);
    EXPECT_LT (image.getPixelAt (1, 51).getAlpha(), 10);
    EXPECT_GT (image.getPixelAt (11, 51).getAlpha(), 30);

    target->setLookAndFeel (nullptr);
    // The shadow pointer dangles from here on, so only the parent's child count is checked.
    target.reset();
    EXPECT_EQ (parent.getNumChildComponents(), 0) << "the shadow deleted itself";
}

} // namespace
