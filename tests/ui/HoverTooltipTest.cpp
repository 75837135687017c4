// The tooltip window on a real window, the pointer moved as a user moves it.

#include "HoverTooltipWindow.h"
#include "LookAndFeel.h"
#include "RealInput.h"
#include "TestEnvironment.h"
#include "UiTestSupport.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class HoverTooltipTest : public ::testing::Test
{
protected:
    HoverTooltipTest()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&laf);
        scene.setBounds (100, 100, 400, 300);
        account.setBounds (20, 20, 140, 30);
        account.setTooltip (accountTip);
        disk.setBounds (20, 80, 140, 30);
        disk.setTooltip (diskTip);
        scene.addAndMakeVisible (account);
        scene.addAndMakeVisible (disk);
        scene.addAndMakeVisible (plain);
        plain.setBounds (200, 150, 150, 100);
        scene.addToDesktop (0);
        scene.setVisible (true);
        scene.setWantsKeyboardFocus (true);
        scene.toFront (true);
        scene.grabKeyboardFocus();
        // Tips show only while the program is in the foreground, as JUCE's do.
        TazuTest::pumpUntil ([]
                             { return juce::Process::isForegroundProcess(); });
    }

    ~HoverTooltipTest() override
    {
        watch.reset();
        scene.removeFromDesktop();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    static void pointerTo (juce::Point<int> screen)
    {
        TazuTest::realPointerMove (screen);
    }

    bool showing (const juce::String& tip)
    {
        return TazuTest::pumpUntil ([&]
                                    { return tooltip.isVisible() && tooltip.getTipShowing() == tip; });
    }

    bool hidden()
    {
        return TazuTest::pumpUntil ([&]
                                    { return ! tooltip.isVisible() && ! tooltip.isWaitingToShow(); });
    }

    Tazu::LookAndFeel laf;
    juce::Component scene, plain;
    juce::TextButton account { "Account" }, disk { "Disk" };
    const juce::String accountTip { "Signed in as ann@example.com\n#Account 1234" };
    const juce::String diskTip { "312 GB free" };
    Tazu::HoverTooltipWindow tooltip { nullptr, 100 };
    std::unique_ptr<Tazu::HoverTooltipWindow::Watch> watch = std::make_unique<Tazu::HoverTooltipWindow::Watch> (tooltip, scene);
};

TEST_F (HoverTooltipTest, ShowsAfterTheDelayFollowsThePointerAndWaitsForNothingOnceItLeft)
{
    const auto outside = juce::Point<int> (800, 700);
    pointerTo (outside);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! scene.isMouseOver (true); }));
    EXPECT_FALSE (tooltip.isWaitingToShow());

    // Resting on a button: its tip, at the pointer, laid out by the look and feel.
    const auto onAccount = account.getScreenBounds().getCentre();
    pointerTo (onAccount);
    ASSERT_TRUE (showing (accountTip)) << "no tooltip over the button";
    EXPECT_FALSE (tooltip.isWaitingToShow()) << "no timer while the tip shows";
    const auto area = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (onAccount)->userArea;
    EXPECT_EQ (tooltip.getScreenBounds(), laf.getTooltipBounds (accountTip, onAccount, area));
    EXPECT_TRUE (tooltip.isOnDesktop());

    // Straight to the next button: its tip at once; onto a part without a tip: none.
    pointerTo (disk.getScreenBounds().getCentre());
    ASSERT_TRUE (showing (diskTip));
    pointerTo (plain.getScreenBounds().getCentre());
    EXPECT_TRUE (hidden());

    // Back on a button, then out of the window: the tip goes and nothing is left running.
    pointerTo (onAccount);
    ASSERT_TRUE (showing (accountTip));
    pointerTo (outside);
    EXPECT_TRUE (hidden()) << "still showing or waiting after the pointer left";
    EXPECT_FALSE (tooltip.isOnDesktop());

    // A press hides it; resting where it was pressed brings nothing back until a move.
    pointerTo (onAccount);
    ASSERT_TRUE (showing (accountTip));
    TazuUiTest::realClick (onAccount);
    EXPECT_TRUE (hidden());
    pointerTo (onAccount + juce::Point<int> (3, 2));
    EXPECT_TRUE (showing (accountTip));
}

TEST_F (HoverTooltipTest, AnUnwatchedWindowShowsNoTip)
{
    watch.reset();
    pointerTo ({ 800, 700 });
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! scene.isMouseOver (true); }));

    // A second tooltip window with no delay watches it now: when that one shows, the first
    // would still be in its 100 ms delay had it kept listening.
    Tazu::HoverTooltipWindow other { nullptr, 0 };
    Tazu::HoverTooltipWindow::Watch otherWatch { other, scene };
    pointerTo (disk.getScreenBounds().getCentre());
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return other.isVisible(); }));
    EXPECT_FALSE (tooltip.isWaitingToShow());
    EXPECT_FALSE (tooltip.isVisible());
}
} // namespace
