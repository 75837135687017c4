// Windows keep drawing after their first picture, with or without the system's vertical
// blank (Wine reports none; Linux and a real Windows display do).

#include "VBlankFallback.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// A bare desktop window that counts its paint calls. The tests wait for the count to rise to learn
// that a repaint has reached paint().
struct CountingWindow : juce::Component
{
    CountingWindow()
    {
        // An opaque component promises to cover its whole area, which the fillAll in paint() does.
        setOpaque (true);
        setBounds (60, 60, 240, 160);
        addToDesktop (0);
        setVisible (true);
    }

    ~CountingWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkslategrey);
    }

    int paints = 0;
};

TEST (VBlankFallback, RepaintsAfterTheFirstPictureReachTheWindow)
{
    // Created before the window and destroyed after it, so the fallback is there for the window's
    // whole life.
    Tazu::VBlankFallback fallback;
    CountingWindow window;
    // The first picture has to be done before the rounds start, or it could be taken for the
    // answer to the first repaint.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return window.paints > 0; },
                                      10000))
        << "the window never drew";

    for (int round = 0; round < 3; ++round)
    {
        // Read before the repaint is asked for, so that no paint that follows can be missed.
        const auto before = window.paints;
        window.repaint (10 * round, 10, 50, 50);
        EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                          { return window.paints > before; },
                                          5000))
            << "repaint " << round << " was never drawn; windows without a vertical blank: "
            << fallback.windowsWithoutVBlank();
    }
}

TEST (VBlankFallback, LeavesAWindowWithVerticalBlanksToThem)
{
    Tazu::VBlankFallback fallback;
    CountingWindow window;
    int blanks = 0;
    // Declared after the window and the counter, so it is gone before either of them.
    juce::VBlankAttachment attachment (&window, [&]
                                       { ++blanks; });
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return window.paints > 0; },
                                      10000));

    // The fallback would have taken over after this many ticks without a blank.
    const auto enough = 3 * Tazu::VBlankFallback::missedTicksBeforeTakingOver;
    // Stops at either outcome, a good number of blanks or a takeover. The result is not used, as
    // the checks below tell the cases apart, a timeout included.
    TazuTest::pumpUntil ([&]
                         { return blanks > enough || fallback.windowsWithoutVBlank() > 0; },
                         10000);
    // Without blanks there is nothing to leave the window to, so the test is skipped and does not
    // fail.
    if (blanks == 0)
        GTEST_SKIP() << "this display reports no vertical blank (Wine); the fallback sends the repaints of "
                     << fallback.windowsWithoutVBlank() << " window(s)";

    EXPECT_GT (blanks, enough);
    EXPECT_EQ (fallback.windowsWithoutVBlank(), 0);
}
} // namespace

TEST (VBlankFallback, ChecksOnlyOnceASecondWhileEveryWindowHasBlanksAndEveryFrameForANewOne)
{
    Tazu::VBlankFallback fallback;
    CountingWindow first;
    int blanks = 0;
    juce::VBlankAttachment attachment (&first, [&]
                                       { ++blanks; });
    // Waits until it is clear whether this display sends blanks or the fallback has taken the
    // window over.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return blanks > 0 || fallback.windowsWithoutVBlank() > 0; }));
    if (blanks == 0)
        GTEST_SKIP() << "this display reports no vertical blank (Wine): the fallback keeps ticking";

    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! fallback.isCheckingEveryFrame(); }))
        << "still ticking every frame with every window blanking";

    // A second window is met, then left to its own blanks.
    CountingWindow second;
    // Both conditions must hold together: the count of 2 shows that the new window was noticed,
    // the other that the frequent checks have ended again.
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return fallback.windowsWatched() == 2 && ! fallback.isCheckingEveryFrame(); }))
        << "the new window was not looked at: " << fallback.windowsWatched();
    EXPECT_EQ (fallback.windowsWithoutVBlank(), 0);

    const auto before = second.paints;
    // Even with the frequent checks over, the second window's repaints must still arrive.
    second.repaint();
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return second.paints > before; }));
}
