/*
 * Feeds a ProgressFormatter hand-made readings and a hand-set clock, then compares the texts and
 * smoothed values it leaves behind. The ProgressTexts tests call its static text functions
 * directly; the fixture tests change readings, then call update() for sizes, percent and remaining
 * time, or tick() for the speed, or send a notification through the real manager. The formatter
 * remembers its last progress and queue size and passes over small changes, so several loops write
 * those two fields back before each row. Where they are left alone, the rows form a sequence and
 * their order matters.
 */
#include "views/progress/ProgressFormatter.h"

#include <JsonFile.h>
#include <RecordingBehaviour.h>
#include <ServerLogin.h>
#include <TestEnvironment.h>
#include <platform/KnownFolders.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Milliseconds since the epoch. Being fixed, it makes elapsed times come out the same on every
// run.
constexpr juce::int64 batchStart = 1'000'000'000'000;

/** A formatter over a real manager whose numbers come from the test's readings and clock. */
class ProgressFormatterTest : public ::testing::Test
{
protected:
    // Built in order of dependence: the folder before the settings file kept in it, login and
    // settings before the manager that takes both by reference, and the formatter last.
    void SetUp() override
    {
        Tazu::KnownFolders::applicationDataFolder().createDirectory();
        settings = std::make_unique<Tazu::JsonFile> (Tazu::KnownFolders::applicationDataFolder().getChildFile ("settings.json"));
        // The server address is on this machine, so no test depends on a remote server.
        login = std::make_unique<Tazu::ServerLogin> (Tazu::KnownFolders::applicationDataFolder(), "dorvo", "https://127.0.0.1:9");
        manager = std::make_unique<ProductManager> (*login, *settings);
        formatter = std::make_unique<ProgressFormatter> (*manager, behaviour);
        // The lambda hands out the current readings at each call, so a test only changes the
        // member and the next update() or tick() sees the new figures.
        formatter->setReaderForTesting ([this]
                                        { return readings; });
        readings.batchStartMs = batchStart;
        // now() dereferences the behaviour's time, so the clock is given a value before any test
        // can read it.
        setNow (batchStart);
        subscription = formatter->subscribe (this, [this]
                                             { ++calls; });
    }

    // The reverse of SetUp: the formatter goes before the manager it refers to, and the manager
    // before its login and settings.
    void TearDown() override
    {
        subscription.reset();
        formatter.reset();
        manager.reset();
        login.reset();
        settings.reset();
    }

    /** Queue of n items, files done of files, bytes done of total. */
    void setQueue (int n, int completedFiles, int files, juce::int64 downloaded, juce::int64 total)
    {
        // The batch start, the speed and the paused flag stay as they were; tests set those on
        // readings directly.
        readings.queueSize = n;
        readings.totals.completedFiles = completedFiles;
        readings.totals.files = files;
        readings.totals.downloadedBytes = downloaded;
        readings.totals.totalBytes = total;
    }

    void setNow (juce::int64 ms) { behaviour.time = juce::Time (ms); }
    juce::int64 now() const { return behaviour.time->toMilliseconds(); }
    // Counts from the constant batchStart, not from readings.batchStartMs. Elapsed time equals s
    // only while a test leaves the latter alone; 100 s moves the clock to batchStart + 100'000 ms.
    void secondsIntoBatch (double s) { setNow (batchStart + (juce::int64) (s * 1000.0)); }

    RecordingBehaviour behaviour; // the formatter's clock
    std::unique_ptr<Tazu::JsonFile> settings;
    std::unique_ptr<Tazu::ServerLogin> login;
    std::unique_ptr<ProductManager> manager;
    std::unique_ptr<ProgressFormatter> formatter;
    ProgressFormatter::Subscription subscription;
    ProgressFormatter::Readings readings;
    // Notifications received through the fixture's own subscription; tests zero it or compare it
    // before and after a step.
    int calls = 0;
};
} // namespace

//==============================================================================
TEST (ProgressTexts, RemainingTimeWordForms)
{
    // Up to 60 s reads "1 minute"; above that, whole minutes are cut down and take the plural
    // word, so 61 s is "1 minutes" and 150 s is "2 minutes". From an hour on, the hours come off
    // first and the rest follows the same rule: 3725 s is 1 hour and 125 s, giving "1 hour 2
    // minutes", while 3600 s leaves 0 s, which still reads "1 minute".
    const struct
    {
        double seconds;
        const char* text;
    } cases[] = {
        { 0.0, "1 minute" },
        { 59.0, "1 minute" },
        { 60.0, "1 minute" },
        { 61.0, "1 minutes" },
        { 90.0, "1 minutes" },
        { 150.0, "2 minutes" },
        { 3599.0, "59 minutes" },
        { 3600.0, "1 hour 1 minute" },
        { 3630.0, "1 hour 1 minute" },
        { 3661.0, "1 hour 1 minutes" },
        { 3725.0, "1 hour 2 minutes" },
        { 7300.0, "2 hour 1 minutes" },
        { 7500.0, "2 hour 5 minutes" },
        { 86399.0, "23 hour 59 minutes" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ProgressFormatter::formatRemainingTime (c.seconds), juce::String (c.text)) << c.seconds;
}

TEST (ProgressTexts, SpeedUnitsAndDecimals)
{
    // From 10 upwards in the chosen unit the number is rounded to a whole, below 10 it keeps one
    // decimal. 0.0123 MB/s is 12.3 KB/s and reads "12 KB/s", 0.004 reads "4.0 KB/s". The units are
    // decimal, so 0.5 MB/s is 500 KB/s. Under 1 KB/s, as with 0.0009, and for negative or
    // non-finite input, a dash stands in place of a number.
    const struct
    {
        double megabytesPerSecond;
        const char* text;
    } cases[] = {
        { 12.6, "13 MB/s" },
        { 10.0, "10 MB/s" },
        { 2.34, "2.3 MB/s" },
        { 1.0, "1.0 MB/s" },
        { 0.5, "500 KB/s" },
        { 0.0123, "12 KB/s" },
        { 0.004, "4.0 KB/s" },
        { 0.001, "1.0 KB/s" },
        { 0.0009, "-" },
        { 0.0, "-" },
        { -3.0, "-" },
        { std::numeric_limits<double>::quiet_NaN(), "-" },
        { std::numeric_limits<double>::infinity(), "-" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ProgressFormatter::formatSpeed (c.megabytesPerSecond), juce::String (c.text)) << c.megabytesPerSecond;
}

TEST (ProgressTexts, PercentIsCutToTenths)
{
    // Tenths are cut, not rounded: 0.1239 stays at "12.3%", and 0.9999 does not yet read as
    // finished. 0.29 and 0.57 guard the cut against binary fractions: 0.29 * 100 comes to
    // 28.999999999999996 in a double, and cutting that directly would show "28.9%".
    const struct
    {
        double fraction;
        const char* text;
    } cases[] = {
        { 0.0, "0.0%" },
        { 0.12345, "12.3%" },
        { 0.1239, "12.3%" },
        { 0.29, "29.0%" },
        { 0.57, "57.0%" },
        { 0.9999, "99.9%" },
        { 1.0, "100.0%" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ProgressFormatter::formatPercent (c.fraction), juce::String (c.text)) << c.fraction;
}

//==============================================================================
TEST_F (ProgressFormatterTest, FractionFollowsTheBytesOfASingleQueuedProductAndTheFilesOfALongerQueue)
{
    // The same readings go into each row and only the queue length differs, so the percent shows
    // which of the two ratios was chosen.
    const struct
    {
        int queueSize;
        const char* percent;
    } cases[] = {
        { 1, "25.0%" }, // bytes: 250 of 1000, as the bytes shown beside it
        { 2, "75.0%" }, // files: 3 of 4
        { 3, "75.0%" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.queueSize);
        // Progress and queue size go back to zero so that a row depends on its own readings alone,
        // not on how far they lie from the row before.
        formatter->progress = 0.0;
        formatter->lastQueueSize = 0;
        setQueue (c.queueSize, 3, 4, 250, 1000);
        formatter->update();
        EXPECT_EQ (formatter->percentText, juce::String (c.percent));
        EXPECT_EQ (formatter->lastQueueSize, c.queueSize);
        // Both figures stay byte counts whichever ratio drives the percent. Each picks its own
        // decimal unit, so 250 and 1000 bytes end up in different ones.
        EXPECT_EQ (formatter->downloadedText, "250.00 B") << "every figure with its unit";
        EXPECT_EQ (formatter->totalText, "1.00 kB");
    }
}

TEST_F (ProgressFormatterTest, BeforeAFileListThereAreNoSizesAndANewBatchHasNoSpeed)
{
    // A batch downloads and ends with a measured speed and a remaining-time estimate.
    setQueue (1, 1, 4, 400'000'000, 1'000'000'000);
    // 12.6 MB/s, shown as "13 MB/s". Only tick() takes the speed in, which is why it follows
    // update() here.
    readings.bytesPerSecond = 12'600'000;
    // 40 % in 100 s leaves 150 s; the estimate moves 2 % of the way from 0, to 3 s.
    secondsIntoBatch (100);
    formatter->update();
    formatter->tick();
    ASSERT_EQ (formatter->speedText, "13 MB/s");
    // Both values have to be non-zero first, or the checks for zero further down would pass
    // without any reset.
    ASSERT_GT (formatter->smoothedRemaining, 0.0);
    setQueue (0, 0, 0, 0, 0);
    formatter->update();

    // The next batch: queued, its file list not read yet.
    readings.batchStartMs = now();
    // A total of zero files means no list yet. The size texts then have to be empty instead of
    // reading "0.00 B".
    setQueue (1, 0, 0, 0, 0);
    // No tick() comes between this and the checks: the update() that sees the queue fill again has
    // to drop the old speed itself.
    formatter->update();
    EXPECT_EQ (formatter->speedText, "-") << "the last batch's speed";
    EXPECT_EQ (formatter->smoothedSpeed, 0.0);
    EXPECT_EQ (formatter->smoothedRemaining, 0.0) << "the last batch's estimate";
    EXPECT_TRUE (formatter->downloadedText.isEmpty()) << formatter->downloadedText;
    EXPECT_TRUE (formatter->totalText.isEmpty()) << formatter->totalText;

    // Its first measured speed is taken as it is, not smoothed from the last batch's.
    readings.bytesPerSecond = 500'000;
    // Averaged with the last batch, the speed would be 12.6 + 0.05 * (0.5 - 12.6) = 11.995, shown
    // as "12 MB/s".
    formatter->tick();
    EXPECT_EQ (formatter->speedText, "500 KB/s");

    // The list arrives while the fraction, the downloaded bytes and the queue size all stay the
    // same. The sizes have to appear all the same, although no change threshold is reached.
    setQueue (1, 0, 3, 0, 3000);
    formatter->update();
    EXPECT_EQ (formatter->downloadedText, "0.00 B");
    EXPECT_EQ (formatter->totalText, "3.00 kB");
}

TEST_F (ProgressFormatterTest, EmptyTotalsGiveZeroAndFractionsAreClamped)
{
    // With no bytes listed the ratio would be 0 / 0; the expected outcome is a plain zero.
    setQueue (1, 0, 0, 0, 0);
    formatter->lastQueueSize = 0;
    formatter->update();
    EXPECT_EQ (formatter->percentText, "0.0%");
    EXPECT_EQ (formatter->progress, 0.0);

    // More bytes than listed (a file replaced while it downloads) never shows over 100 %.
    setQueue (1, 1, 1, 3000, 1000);
    // 3000 of 1000 bytes is a ratio of 3. The limit applies to progress itself and not just to the
    // text.
    formatter->update();
    EXPECT_EQ (formatter->percentText, "100.0%");
    EXPECT_EQ (formatter->progress, 1.0);
}

TEST_F (ProgressFormatterTest, SmallChangesKeepTheTextsAndCallNobody)
{
    // The starting point for the rows below: 100 of 1000 files, so a fraction of 0.1. Texts are
    // redone when the fraction rises by 0.001, when more than 100'000 bytes are added, or when the
    // queue grows.
    setQueue (3, 100, 1000, 5'000'000, 50'000'000);
    formatter->update();
    ASSERT_EQ (formatter->percentText, "10.0%");
    calls = 0;

    const struct
    {
        // The rows build on each other. The first adds exactly 100'000 bytes, which is not enough.
        // The third reaches 101 of 1000 files, which is. The fourth counts its 100'001 bytes from
        // the 5'100'000 shown since the third. In the fifth the fraction may drop to 0.05 because
        // the queue grew; in the sixth the drop to 0.04 is ignored, since the queue stayed the
        // same. A shrinking queue calls subscribers without touching the texts.
        const char* what;
        int queueSize, completedFiles;
        juce::int64 downloaded;
        bool textsChange, called;
    } cases[] = {
        { "fraction +0.0009, 100000 bytes more", 3, 100, 5'100'000, false, false },
        { "queue shrank, nothing else", 2, 100, 5'100'000, false, true },
        { "fraction +0.001", 2, 101, 5'100'000, true, true },
        { "100001 bytes more", 2, 101, 5'200'001, true, true },
        { "queue grew, fraction went down", 3, 50, 5'200'001, true, true },
        { "fraction went down", 3, 40, 5'200'001, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Joined into one string so that a change in either text counts.
        const auto before = formatter->downloadedText + "|" + formatter->percentText;
        const int callsBefore = calls;
        setQueue (c.queueSize, c.completedFiles, 1000, c.downloaded, 50'000'000);
        formatter->update();
        EXPECT_EQ (before != formatter->downloadedText + "|" + formatter->percentText, c.textsChange);
        // One update() makes at most one call, even when queue and texts change together.
        EXPECT_EQ (calls - callsBefore, c.called ? 1 : 0);
        // The queue size is remembered in the quiet rows too; the next growth or shrinkage is
        // measured from it.
        EXPECT_EQ (formatter->lastQueueSize, c.queueSize);
    }
}

TEST_F (ProgressFormatterTest, RemainingTimeWarmsUpThenFollowsTheSmoothedEstimate)
{
    // These rows give a fixed text instead of an estimate. One byte of a million in 10 s would
    // mean 9'999'990 s to go, far beyond a day, so it reads "...". Half in 10 s leaves 10 s, which
    // reads "< 1 min". With nothing downloaded there is no rate to work from.
    const struct
    {
        const char* what;
        double elapsed;
        juce::int64 downloaded, total;
        const char* text;
    } cases[] = {
        { "first seconds of the batch", 4.9, 1000, 1'000'000, "..." },
        { "nothing downloaded yet", 10.0, 0, 1'000'000, "..." },
        { "a day or more", 10.0, 1, 1'000'000, "..." },
        { "all downloaded", 10.0, 1'000'000, 1'000'000, "---" },
        { "more than listed", 10.0, 2'000'000, 1'000'000, "..." },
        { "under a minute", 10.0, 500'000, 1'000'000, "< 1 min" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // smoothedRemaining is left out of this reset on purpose: it has to stay at zero by
        // itself.
        formatter->progress = 0.0;
        formatter->lastQueueSize = 0;
        secondsIntoBatch (c.elapsed);
        setQueue (1, 0, 10, c.downloaded, c.total);
        formatter->update();
        EXPECT_EQ (formatter->remainingText, juce::String (c.text));
        // The fixed texts must not feed the average, because the second half of the test starts
        // from this zero.
        EXPECT_EQ (formatter->smoothedRemaining, 0.0);
    }

    // 10 % in 1000 s: 9000 s left. The estimate starts at 0 and moves 2 % of the way.
    const double expected[] = { 180.0, 356.4, 529.272 };
    // 0 + 0.02 * 9000 = 180, then 180 + 0.02 * 8820 = 356.4, then 356.4 + 0.02 * 8643.6 = 529.272.
    // In minutes that is 3, 5.94 and 8.82, each cut down to whole minutes.
    const char* texts[] = { "3 minutes", "5 minutes", "8 minutes" };
    for (int i = 0; i < 3; ++i)
    {
        // The three rounds use identical readings. Without these resets the second would count as
        // no change and the estimate would stand still at 180.
        formatter->progress = 0.0;
        formatter->lastQueueSize = 0;
        secondsIntoBatch (1000.0);
        setQueue (1, 1, 10, 100'000, 1'000'000);
        formatter->update();
        EXPECT_NEAR (formatter->smoothedRemaining, expected[i], 1e-6);
        EXPECT_EQ (formatter->remainingText, juce::String (texts[i]));
    }
}

TEST_F (ProgressFormatterTest, OneMinuteAfterABlankIsSingular)
{
    // update() changes the wording that formatRemainingTime gives: 3661 s is "1 hour 1 minutes"
    // there, but loses the plural here because a blank stands before the 1. A text that starts
    // with the 1, as for 90 s, keeps it.
    const struct
    {
        double seconds;
        const char* text;
    } cases[] = {
        { 90.0, "1 minutes" }, // no blank before the 1
        { 3630.0, "1 hour 1 minute" },
        { 3661.0, "1 hour 1 minute" },
        { 7300.0, "2 hour 1 minute" },
        { 7500.0, "2 hour 5 minutes" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        // Half downloaded after s seconds: s seconds left, where the smoothing already is.
        formatter->smoothedRemaining = c.seconds;
        // Every row has the same half of the same bytes, so without the resets only the first
        // would be worked out.
        formatter->progress = 0.0;
        formatter->lastQueueSize = 0;
        secondsIntoBatch (c.seconds);
        setQueue (1, 1, 2, 500'000, 1'000'000);
        formatter->update();
        EXPECT_EQ (formatter->remainingText, juce::String (c.text));
    }
}

TEST_F (ProgressFormatterTest, AnEmptyQueueClearsTheTextsButKeepsTheSpeed)
{
    setQueue (1, 1, 2, 500, 1000);
    readings.bytesPerSecond = 2'340'000;
    // update() takes in the queue and tick() the speed; both are needed so that there is something
    // to clear afterwards.
    formatter->update();
    formatter->tick();
    ASSERT_EQ (formatter->speedText, "2.3 MB/s");
    calls = 0;

    setQueue (0, 0, 0, 0, 0);
    formatter->update();
    // Clearing all the texts counts as one change, so subscribers hear of it once.
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (formatter->percentText.isEmpty());
    EXPECT_TRUE (formatter->downloadedText.isEmpty());
    EXPECT_TRUE (formatter->totalText.isEmpty());
    EXPECT_TRUE (formatter->remainingText.isEmpty());
    EXPECT_EQ (formatter->progress, 0.0);
    EXPECT_EQ (formatter->lastQueueSize, 0);
    EXPECT_EQ (formatter->speedText, "2.3 MB/s");

    // The reading still holds 2'340'000 bytes per second. It is the empty queue that makes tick()
    // drop the speed, and it drops the average with it.
    formatter->tick();
    EXPECT_EQ (formatter->speedText, "-");
    EXPECT_EQ (formatter->smoothedSpeed, 0.0);
}

TEST_F (ProgressFormatterTest, SpeedIsSmoothedAndAPauseResetsIt)
{
    // The queue must hold something, since a tick on an empty queue gives a dash whatever the
    // speed.
    setQueue (1, 0, 10, 0, 1000);
    const struct
    {
        // Worked through in MB/s: 4 + 0.05 * (24 - 4) = 5, then 5 + 0.05 * 19 = 5.95. The pause
        // sets the average to 0, so 0.5 is taken whole. The last row is a measured speed of zero,
        // not a pause, and is averaged like any other: 0.5 - 0.05 * 0.5 = 0.475.
        double bytesPerSecond;
        bool paused;
        double smoothed;
        const char* text;
    } ticks[] = {
        { 4'000'000, false, 4.0, "4.0 MB/s" }, // the first sample is taken as it is
        { 24'000'000, false, 5.0, "5.0 MB/s" }, // then 5 % of the difference
        { 24'000'000, false, 5.95, "6.0 MB/s" }, //
        { 24'000'000, true, 0.0, "-" }, // a stop question is open
        { 500'000, false, 0.5, "500 KB/s" }, // the first sample after it is raw again
        { 0, false, 0.475, "475 KB/s" }, //
    };
    for (const auto& t : ticks)
    {
        readings.bytesPerSecond = t.bytesPerSecond;
        readings.queuePaused = t.paused;
        formatter->tick();
        // Steps of 5 % have no exact binary form, hence the tolerance.
        EXPECT_NEAR (formatter->smoothedSpeed, t.smoothed, 1e-9);
        EXPECT_EQ (formatter->speedText, juce::String (t.text));
    }
}

TEST_F (ProgressFormatterTest, TheTimerRunsWhileProgressArrivesOrTheQueueHoldsItems)
{
    EXPECT_FALSE (formatter->isTicking());

    // The texts are worked out from readings, so these are set before the notification that makes
    // the formatter look at them.
    setQueue (2, 1, 10, 100, 1000);
    manager->sendQueueSizeChange (2);
    EXPECT_TRUE (formatter->isTicking());
    EXPECT_EQ (formatter->percentText, "10.0%"); // recomputed at once
    EXPECT_EQ (calls, 1);

    // A progress report is only noted; the next tick recomputes.
    setQueue (2, 5, 10, 500, 1000);
    manager->sendProgressUpdate (110001);
    EXPECT_TRUE (formatter->progressPending);
    EXPECT_EQ (formatter->percentText, "10.0%");
    // Called by hand so that the check does not have to wait for the timer.
    formatter->tick();
    EXPECT_FALSE (formatter->progressPending);
    EXPECT_EQ (formatter->percentText, "50.0%");
    // The second call comes from the tick; the progress report itself made none.
    EXPECT_EQ (calls, 2);

    setQueue (0, 0, 0, 0, 0);
    manager->sendQueueSizeChange (0);
    EXPECT_FALSE (formatter->isTicking());

    // The queue is still empty here: a progress report alone is enough to start the timer again.
    manager->sendProgressUpdate (110001);
    EXPECT_TRUE (formatter->isTicking());

    // The real timer ticks on the message thread.
    setQueue (1, 9, 10, 900, 1000);
    // Nothing calls update() or tick() from here on. The running timer has to pick up the report
    // still pending from above and show 900 of 1000 bytes.
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return formatter->percentText == "90.0%"; },
                                      3000));
}

//==============================================================================
TEST_F (ProgressFormatterTest, CallbacksRunInKeyOrderAndAGoneViewIsNeverCalled)
{
    // The fixture's own callback is taken out, leaving just the three made here.
    subscription.reset();
    std::vector<int> order;
    // Elements of one array have addresses in a known order, which makes them usable as ordered
    // keys.
    int views[3] {};

    // Subscribed before the first view on purpose, so that key order and order of subscription
    // differ. The pointer lets another callback destroy the token.
    auto second = std::make_unique<ProgressFormatter::Subscription> (formatter->subscribe (&views[1], [&]
                                                                                           { order.push_back (1); }));
    ProgressFormatter::Subscription third;
    // The first view's callback destroys the second view, as a parent closing a child might.
    auto first = formatter->subscribe (&views[0], [&]
                                       { order.push_back (0);
                                         second.reset(); });
    third = formatter->subscribe (&views[2], [&]
                                  { order.push_back (2); });

    setQueue (1, 1, 2, 10, 20);
    // View 1 is removed while the callbacks are being run. The round has to go on to view 2
    // without calling the one just removed.
    formatter->update();
    EXPECT_EQ (order, (std::vector<int> { 0, 2 }));

    // A token moved away keeps its callback; the moved-from token removes nothing.
    order.clear();
    {
        // The callback now lives as long as this token. When the block ends it is destroyed and
        // view 2 drops out, which the last round shows.
        ProgressFormatter::Subscription moved (std::move (third));
        third.reset();
        setQueue (2, 1, 2, 10, 20);
        formatter->update();
        EXPECT_EQ (order, (std::vector<int> { 0, 2 }));
    }
    order.clear();
    // The fraction is the same in all three rounds. The queue growing from 1 to 2 to 3 is what
    // makes each update() call the subscribers.
    setQueue (3, 1, 2, 10, 20);
    formatter->update();
    EXPECT_EQ (order, (std::vector<int> { 0 }));

    // A token that outlives the formatter is harmless.
    formatter.reset();
    // The token still refers to a subscription of the destroyed formatter, so releasing it must
    // not reach into that object.
    first.reset();
}
