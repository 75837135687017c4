/*
 * Tests how two headers follow the download queue, by comparing rendered pixels, child visibility,
 * recorded dialogs and the queue state held by the manager. The tests built on the shared fixture
 * put a header on the same behaviour, manager and formatter, start or simulate work, then pump the
 * message loop until the change has reached the header. A parameterised suite runs the stop button
 * checks against both header classes. The last tests check the status line alone, first as drawn
 * text with a shared baseline, then as plain text built from formatter fields set by hand.
 */
#include "HeadersFixture.h"
#include "UiTestSupport.h"

#include "views/common/GUI_Button.h"
#include "views/common/GUI_HeaderText.h"
#include "views/common/GUI_ProgressBar.h"
#include "views/headers/GUI_ExpHeader.h"
#include "views/headers/GUI_QueueHeader.h"
#include "views/headers/HeaderQueueStatus.h"

#include "AppSettings.h"

namespace
{
/** True when the two pictures differ anywhere inside the area. */
bool differIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // The right and bottom edges are exclusive, so an area of { 0, 0, 130, 40 } compares columns 0
    // to 129 and rows 0 to 39.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return true;
    return false;
}

/** Clicks the button with the modifier keys held, as JUCE sees a click. */
void clickWith (juce::Button& button, juce::ModifierKeys modifiers)
{
    // The modifier state is global to the process, so it is saved here and put back at the end;
    // otherwise later clicks would still count as Shift clicks.
    const auto before = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = modifiers;
    // triggerClick only posts the click. The pump below has to deliver it while the modifiers are
    // still in place, and its condition never holds, so it runs for its full time.
    button.triggerClick();
    TazuTest::pumpUntil ([]
                         { return false; },
                         30);
    juce::ModifierKeys::currentModifiers = before;
}
} // namespace

class QueueHeaderTest : public HeadersTest
{
};

TEST_F (QueueHeaderTest, FollowsARealDownloadQueue)
{
    GUI_QueueHeader header (behaviour, *manager, *formatter);
    // The header brings its own height of 40 before anyone sizes it; makeHeader relies on that
    // when it changes only the width.
    EXPECT_EQ (header.getBounds(), juce::Rectangle<int> (0, 0, 10, 40));
    header.setSize (900, 40);
    EXPECT_EQ (header.getTitle(), "queue");

    auto* title = find<GUI_HeaderText> (header, "Queue");
    auto* cancel = find<GUI_Button> (header, "Cancel");
    auto* bar = find<GUI_ProgressBar> (header, "");
    ASSERT_TRUE (title != nullptr && cancel != nullptr && bar != nullptr);
    EXPECT_EQ (title->getText(), "Queue");
    EXPECT_TRUE (title->isVisible());
    EXPECT_EQ (title->getBounds(), juce::Rectangle<int> (0, 0, 471, 40));
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (130, 28, 680, 4));
    EXPECT_EQ (cancel->getBounds(), juce::Rectangle<int> (900 - 107, 11, 13, 13));
    EXPECT_EQ (cancel->foregroundColour, juce::Colour (0xffff662au));
    EXPECT_EQ (bar->trackColour, juce::Colour (0xb2000000u));
    EXPECT_FALSE (cancel->isVisible());
    EXPECT_FALSE (bar->isVisible());
    // Picture of the empty queue, the reference for the later comparisons.
    const auto idle = render (header);

    ASSERT_TRUE (startSlowDownload (leadsId));
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return cancel->isVisible(); }));
    EXPECT_TRUE (bar->isVisible());
    // The button can show before any data has arrived, so wait for real progress; otherwise the
    // bar could be compared while both values are still zero.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return formatter->progress > 0.0; }));
    EXPECT_DOUBLE_EQ (bar->progress, formatter->progress);
    EXPECT_TRUE (formatter->downloadedText.isNotEmpty());
    const auto downloading = render (header);
    EXPECT_TRUE (differIn (idle, downloading, { 132, 0, 900 - 224, 26 })) << "the status line is drawn";
    // The strip ends at x = 130, exactly where the progress bar begins, so neither the bar nor the
    // status text may touch it.
    EXPECT_FALSE (differIn (idle, downloading, { 0, 0, 130, 40 })) << "the title stays as it was";

    manager->cancelAll (true);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! cancel->isVisible(); }));
    EXPECT_FALSE (bar->isVisible());
    // After cancelling, the whole header must match the first picture pixel for pixel, so no trace
    // of the status line may remain.
    EXPECT_FALSE (differIn (idle, render (header), header.getLocalBounds()));
}

TEST_F (QueueHeaderTest, AVerificationOnlyQueueShowsOnlyTheTitle)
{
    GUI_QueueHeader header (behaviour, *manager, *formatter);
    header.setSize (900, 40);
    const auto idle = render (header);

    // The delayed answer keeps the verification in the queue long enough to look at the header. It
    // has to be in place before verifyProduct starts the work.
    TazuService::Fault slowList;
    slowList.path = "/products/urls/*";
    slowList.delayMs = 1500;
    service->addFault (slowList);
    setStatus (padsId, product::Instance::installed);
    manager->verifyProduct (padsId, true, false);
    ASSERT_TRUE (manager->isQueuedForVerify (padsId));
    // Wait until the formatter has seen the queued entry. Without this the checks below would pass
    // simply because nothing had been noticed yet.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return formatter->lastQueueSize == 1; }));

    EXPECT_FALSE (find<GUI_Button> (header, "Cancel")->isVisible());
    EXPECT_FALSE (find<GUI_ProgressBar> (header, "")->isVisible());
    EXPECT_FALSE (differIn (idle, render (header), header.getLocalBounds()));
}

//==============================================================================
/** The stop-all button of the queue header and of the expansions header. */
class StopAllTest : public HeadersTest,
                    public ::testing::WithParamInterface<bool>
{
protected:
    // Builds the header chosen by the test parameter, true for the queue header and false for the
    // expansions header. The caller owns it and may destroy it early.
    std::unique_ptr<juce::Component> makeHeader()
    {
        std::unique_ptr<juce::Component> header;
        if (GetParam())
            header = std::make_unique<GUI_QueueHeader> (behaviour, *manager, *formatter);
        else
            header = std::make_unique<GUI_ExpHeader> (behaviour, *manager, *formatter);
        header->setSize (900, header->getHeight());
        return header;
    }

    /** A header whose stop-all button shows, over a running download. */
    GUI_Button& showStopButton (juce::Component& header)
    {
        // Uses EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // cannot be used in a function that returns a reference.
        EXPECT_TRUE (startSlowDownload (leadsId));
        auto* cancel = find<GUI_Button> (header, "Cancel");
        EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                          { return cancel->isVisible(); }));
        return *cancel;
    }

    // Counts unfinished download files at any depth below the family folder; zero means a stopped
    // download has left none behind.
    int partialFiles() const
    {
        return juce::File (manager->getFamilyFolder ("welko")).findChildFiles (juce::File::findFiles, true, "*.tazu-part").size();
    }
};

INSTANTIATE_TEST_SUITE_P (Headers, StopAllTest, ::testing::Values (true, false), [] (const auto& info)
                          { return info.param ? "QueueHeader" : "ExpansionsHeader"; });

TEST_P (StopAllTest, ShiftClickTogglesThePauseAndNeverAsks)
{
    // Each Shift click flips the pause once, so an odd count inverts the starting state and an
    // even count restores it: running, two clicks, goes paused and then running again.
    const struct
    {
        bool pausedBefore;
        int clicks;
        bool pausedAfter;
    } cases[] = {
        { false, 1, true },
        { true, 1, false },
        { false, 2, false },
        { true, 2, true },
    };

    auto header = makeHeader();
    auto& cancel = showStopButton (*header);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.clicks) + " clicks from " + (c.pausedBefore ? "paused" : "running"));
        // Sets the starting state explicitly, since the download and the header are shared by all
        // cases and the previous case may have left the queue paused.
        c.pausedBefore ? manager->pauseQueue() : manager->resumeQueue();
        for (int i = 0; i < c.clicks; ++i)
            clickWith (cancel, juce::ModifierKeys::shiftModifier);
        EXPECT_EQ (manager->isQueuePaused(), c.pausedAfter);
        EXPECT_TRUE (dialogs.empty());
        EXPECT_EQ (manager->getQueuePosition (leadsId), 0) << "nothing is stopped";
    }
}

TEST_P (StopAllTest, AClickPausesAsksAndActsOnTheAnswer)
{
    // The answer is the index of the pressed button, 0 for Continue and 1 for Stop. The last case
    // answers after the header is destroyed, so the callback must work without it.
    const struct
    {
        const char* name;
        int answer;
        bool headerGoneFirst;
        bool stopped;
    } cases[] = {
        { "Continue", 0, false, false },
        { "Stop", 1, false, true },
        { "Stop after the header went", 1, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Dialogs recorded by the previous case would break the count of one below.
        dialogs.clear();
        auto header = makeHeader();
        clickWith (showStopButton (*header), {});

        ASSERT_EQ (dialogs.size(), 1u);
        // A reference into the recorded list, so the list must not be cleared until the answer has
        // been given.
        const auto& asked = dialogs.front();
        EXPECT_TRUE (asked.settingKey.has_value()) << "a confirmation behind its setting";
        EXPECT_EQ (asked.origin, header.get());
        EXPECT_EQ (asked.title, "Cancel");
        EXPECT_EQ (asked.message, "Stop all downloads?");
        EXPECT_EQ (asked.buttons, " Continue | Stop ");
        EXPECT_EQ (asked.settingKey.value_or (""), "/confirmDestructive");
        EXPECT_TRUE (asked.substitutions.empty());
        EXPECT_TRUE (manager->isQueuePaused()) << "the display is frozen while the question is open";

        if (c.headerGoneFirst)
            header.reset();
        asked.onResult (c.answer);
        // Either answer lifts the pause that the click had set.
        EXPECT_FALSE (manager->isQueuePaused());
        if (c.stopped)
        {
            // The queue is empty as soon as the answer is handled, but the product going idle and
            // its partial files disappearing take longer, hence the pump.
            EXPECT_EQ (manager->getQueueSize(), 0);
            EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                              { return manager->getProduct (leadsId).isIdle() && partialFiles() == 0; }));
            EXPECT_FALSE (juce::File (manager->getFamilyFolder ("welko")).getChildFile ("Leads/Big.wav").exists());
        }
        else
        {
            // Gives a mistaken stop time to take effect, so that the checks below really show a
            // download that carries on.
            TazuTest::pumpUntil ([]
                                 { return false; },
                                 200);
            EXPECT_EQ (manager->getQueuePosition (leadsId), 0);
            EXPECT_EQ (manager->getProduct (leadsId).action.load(), product::Instance::downloading);
            // Clears the running download away so that the next case starts its own from an idle
            // product.
            manager->cancelAll (true);
            TazuTest::pumpUntil ([&]
                                 { return manager->getProduct (leadsId).isIdle(); });
        }
        service->clearFaults();
    }
}

TEST_F (QueueHeaderTest, ARealShiftClickOnTheServerTogglesThePauseWithoutAQuestion)
{
    GUI_QueueHeader header (behaviour, *manager, *formatter);
    TazuUiTest::TestWindow window (header, 900, 40);
    ASSERT_TRUE (window.waitUntilShowing (true));
    ASSERT_TRUE (startSlowDownload (leadsId));
    auto* cancel = find<GUI_Button> (header, "Cancel");
    // isShowing also requires the parents and the window to be on screen, which a click at screen
    // coordinates depends on.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return cancel->isShowing(); }));

    const auto centre = cancel->getScreenBounds().getCentre();
    const auto shiftClick = [&]
    {
        juce::ChildProcess tool;
        // One command holds Shift down around the click, so the key state reaches the window in
        // the right order. A failed assertion here leaves only the lambda, not the test.
        ASSERT_TRUE (tool.start (juce::StringArray { "xdotool", "mousemove", juce::String (centre.x), juce::String (centre.y), "keydown", "shift", "click", "1", "keyup", "shift" },
                                 0));
        tool.waitForProcessToFinish (5000);
        // The tool has finished by now, but its events still wait for the message loop to dispatch
        // them.
        TazuTest::pumpUntil ([]
                             { return false; },
                             300);
    };

    shiftClick();
    EXPECT_TRUE (manager->isQueuePaused());
    shiftClick();
    EXPECT_FALSE (manager->isQueuePaused());
    EXPECT_TRUE (dialogs.empty());

    TazuUiTest::realClick (centre);
    EXPECT_EQ (dialogs.size(), 1u) << "a click without Shift asks";
}

TEST_P (StopAllTest, WithConfirmationsOffTheStopIsImmediate)
{
    // The behaviour reads "/confirmDestructive" from the settings file, as the program's does.
    behaviour.setSettings (settings.get());
    // A reference to the live list, so it follows the clearing and the new dialogs in each round.
    const auto& asked = behaviour.dialogs;

    for (const bool confirm : { true, false })
    {
        SCOPED_TRACE (confirm ? "confirmations on" : "confirmations off");
        AppSettings::write (*settings, AppSettings::confirmDestructive, confirm);
        behaviour.dialogs.clear();
        auto header = makeHeader();
        clickWith (showStopButton (*header), {});
        // Ends on whichever comes first: a question when confirmations are on, or an empty queue
        // when they are off.
        TazuTest::pumpUntil ([&]
                             { return ! asked.empty() || manager->getQueueSize() == 0; });
        if (confirm)
        {
            ASSERT_EQ (asked.size(), 1u);
            EXPECT_EQ (asked.front().labels(), juce::StringArray ({ "Continue", "Stop" }));
            EXPECT_EQ (manager->getQueuePosition (leadsId), 0) << "nothing stops before the answer";
            EXPECT_TRUE (behaviour.answer (1));
        }
        EXPECT_TRUE (asked.size() <= 1u);
        EXPECT_EQ (manager->getQueueSize(), 0);
        EXPECT_FALSE (manager->isQueuePaused());
        EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                          { return manager->getProduct (leadsId).isIdle(); }));
        service->clearFaults();
    }
    // Detaches the settings so the behaviour keeps no pointer to them after this test.
    behaviour.setSettings (nullptr);
}

namespace
{
/** The lowest row holding ink of the channel (red or green) that dominates there. */
int lowestInkRow (const juce::Image& image, bool red)
{
    // Scans upwards, so the first match is the lowest row. The thresholds skip faint edge pixels:
    // pure red (255, 0, 0) counts for red, while a half transparent pixel does not. Returns -1
    // when there is no such ink.
    for (int y = image.getHeight() - 1; y >= 0; --y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const int mine = red ? c.getRed() : c.getGreen();
            const int other = red ? c.getGreen() : c.getRed();
            if (c.getAlpha() > 128 && mine > 128 && other < 64)
                return y;
        }
    return -1;
}
} // namespace

TEST (HeaderStatusLine, RunsOfDifferentSizesShareTheirBaseline)
{
    GUI_LookAndFeel lookAndFeel;
    const auto large = lookAndFeel.getFont (500, 14.0f);
    const auto small = lookAndFeel.getFont (400, 10.0f);

    struct Case
    {
        const char* name;
        bool largeFirst;
    };
    // Both orders are tried, since a layout that takes its baseline from the first run could pass
    // in one order and fail in the other.
    for (const auto& c : { Case { "large run first", true }, Case { "small run first", false } })
    {
        SCOPED_TRACE (c.name);
        // Letters without descenders, so each run's lowest ink is its baseline.
        juce::AttributedString text;
        text.setJustification (juce::Justification::bottomLeft);
        text.setWordWrap (juce::AttributedString::byWord);
        if (c.largeFirst)
            text.append ("HEH  ", large, juce::Colours::red);
        text.append ("0.00 - 8.43 MB", small, juce::Colours::lime);
        if (! c.largeFirst)
            text.append ("  HEH", large, juce::Colours::red);

        // The image starts fully transparent, so only drawn text can pass the alpha test in
        // lowestInkRow.
        juce::Image image (juce::Image::ARGB, 400, 26, true);
        {
            juce::Graphics g (image);
            HeaderQueueStatus::drawOnCommonBaseline (g, text, { 0.0f, 0.0f, 400.0f, 26.0f });
        }

        const int largeBottom = lowestInkRow (image, true);
        const int smallBottom = lowestInkRow (image, false);
        // Both runs must have been found first: two results of -1 would differ by 0 and pass the
        // baseline check. One row of difference is allowed for rounding.
        ASSERT_GE (largeBottom, 0);
        ASSERT_GE (smallBottom, 0);
        EXPECT_LE (std::abs (largeBottom - smallBottom), 1) << "large " << largeBottom << ", small " << smallBottom;
        // Bottom-left: the line ends near the foot of the area.
        EXPECT_GE (largeBottom, 26 - 8);
    }
}

TEST_F (QueueHeaderTest, TheStatusLineShowsOnlyFiguresWithTheirUnits)
{
    GUI_QueueHeader header (behaviour, *manager, *formatter);
    // Builds the line afresh from the formatter's current fields on each call. Nothing pumps the
    // message loop in between, so the values set by hand stay as they are.
    const auto line = [&]
    { return HeaderQueueStatus::makeStatusLine (header, *formatter, juce::Colours::grey).getText(); };

    // Queued, before the file list came: no sizes and no speed yet.
    formatter->downloadedText = {};
    formatter->totalText = {};
    formatter->remainingText = "...";
    formatter->speedText = "-";
    EXPECT_EQ (line(), "Downloading  ");

    // Once sizes are known the remaining time appears, even as dots, but a speed of "-" is still
    // left out together with its separator.
    formatter->downloadedText = "512.00 B";
    formatter->totalText = "611.40 MB";
    EXPECT_EQ (line(), "Downloading  512.00 B - 611.40 MB // ...");

    formatter->speedText = "4.2 MB/s";
    formatter->remainingText = "3 minutes";
    EXPECT_EQ (line(), "Downloading  512.00 B - 611.40 MB // 3 minutes // 4.2 MB/s");
}
