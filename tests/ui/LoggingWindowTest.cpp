/*
 * Exercises the logging window from its stored state to the support file it writes. Two tests call
 * static helpers directly, for parsing bounds and removing secrets. The others use a fixture that
 * starts without a log or a state file, opens the window on a hidden owner, logs lines and waits
 * until the window lists them. State is read when the window is created, so a test that needs some
 * must write it first.
 */
#include "LoggingWindow.h"
#include "LookAndFeel.h"
#include "TestEnvironment.h"

#include "platform/KnownFolders.h"

#include <gtest/gtest.h>

namespace
{
// Gives each test a fresh log, window and state file, as all three are otherwise shared across the
// process.
class LoggingWindowTest : public ::testing::Test
{
protected:
    LoggingWindowTest()
    {
        // The log goes first, because deleting it can save the window's state; the other order
        // could leave a new file behind.
        Tazu::Logging::deleteInstance();
        Tazu::LoggingWindow::getStateFile().deleteFile();
    }

    ~LoggingWindowTest() override
    {
        // Runs before the owner member is destroyed, so the log is torn down while the window's
        // owner still exists.
        Tazu::Logging::deleteInstance();
        Tazu::LoggingWindow::getStateFile().deleteFile();
    }

    // Call this before window(), or the stored values come too late. A failed assertion here
    // leaves just this helper, and the test goes on.
    static void writeState (const juce::String& json)
    {
        auto file = Tazu::LoggingWindow::getStateFile();
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (json));
    }

    Tazu::LoggingWindow& window()
    {
        owner.setSize (100, 100);
        return Tazu::getLogWindow (owner);
    }

    static juce::Rectangle<int> mainArea()
    {
        // The user area leaves out taskbars and the like. Tests add their offsets to its origin so
        // that positions are on screen on any machine.
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    }

    juce::Component owner;
};

// The four numbers are x, y, width and height, with an optional "fs" in front and any amount of
// space between them. What cannot be used gives 600 by 800 at the main display's origin plus 100,
// 100.
TEST (LoggingWindowBounds, FromStoredState)
{
    juce::Array<juce::Rectangle<int>> displays;
    displays.add ({ 0, 0, 1920, 1080 });
    const juce::Rectangle<int> main (0, 0, 1920, 1080);

    struct Row
    {
        const char* state;
        float scale;
        juce::Rectangle<int> expected;
    };
    // Fitting the display is not enough: "10 20 150 900" ends at 160, 920 and still falls back.
    // The scale counts too: "1000 500 900 500" ends at 1900, 1000, inside 1920 by 1080, but is
    // refused at scale 2.
    const Row rows[] = {
        { "fs 10 20 300 400", 1.0f, { 10, 20, 300, 400 } },
        { "10 20 300 400", 1.0f, { 10, 20, 300, 400 } },
        { "  10   20 300  400 ", 1.0f, { 10, 20, 300, 400 } },
        { "10 20 150 900", 1.0f, { 100, 100, 600, 800 } },
        { "", 1.0f, { 100, 100, 600, 800 } },
        { "garbage", 1.0f, { 100, 100, 600, 800 } },
        { "3000 20 300 400", 1.0f, { 100, 100, 600, 800 } },
        { "1000 500 900 500", 2.0f, { 100, 100, 600, 800 } },
        { "100 100 400 300", 2.0f, { 100, 100, 400, 300 } },
        // Numbers beyond int are no placement (they were cut to 10 and 300).
        { "4294967306 20 300 400", 1.0f, { 100, 100, 600, 800 } },
        { "10 20 4294967596 400", 1.0f, { 100, 100, 600, 800 } },
        { "-2147483648 -2147483648 300 400", 1.0f, { 100, 100, 600, 800 } },
    };
    for (const auto& row : rows)
        EXPECT_EQ (Tazu::LoggingWindow::boundsFromState (row.state, row.scale, displays, main), row.expected) << row.state;

    // A display that is gone: back to the main display, plus 100, 100.
    EXPECT_EQ (Tazu::LoggingWindow::boundsFromState ("2500 300 500 500", 1.0f, displays, { 40, 30, 1880, 1050 }),
               juce::Rectangle<int> (140, 130, 600, 800));
}

// Values go and their keys stay, so the support text can still be read. A key must be a whole
// word: "tokens=3" and "passwordless" are left alone. A header value may contain spaces, as
// "Bearer abc def" does, and is removed in full, while line endings are kept.
TEST (LoggingWindowText, SecretsNeverReachTheSupportFile)
{
    struct Row
    {
        const char* in;
        const char* out;
    };
    const Row rows[] = {
        { "10:00:00: INFO - Signing in as ann@example.com", "10:00:00: INFO - Signing in as ann@example.com" },
        { "post: email=ann&password=hunter2&os=win", "post: email=ann&password=<removed>&os=win" },
        { "Cookie: sid=abc; token=xyz", "Cookie: <removed>; token=<removed>" },
        { "{\"token\": \"abc.def\", \"user\": 1}", "{\"token\": \"<removed>\", \"user\": 1}" },
        { "Authorization: Bearer abc def", "Authorization: <removed>" },
        { "tokens=3 passwordless sessions: 2", "tokens=3 passwordless sessions: 2" },
        { "x\r\nPassword = secret\r\n", "x\r\nPassword = <removed>\r\n" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (Tazu::LoggingWindow::withoutSecrets (row.in), juce::String (row.out)) << row.in;

    // Linear on long input.
    const auto longLine = juce::String::repeatedString ("password=a", 20000);
    // The 20000 repeats run together without a separator, 200000 characters in all. However they
    // are split into keys and values, no value may be left after an equals sign.
    EXPECT_FALSE (Tazu::LoggingWindow::withoutSecrets (longLine).contains ("=a"));
}

// The stored level is a lower limit: of the levels 0 to 4 logged below, 3 and 4 are shown, hence
// two rows.
TEST_F (LoggingWindowTest, RestoresPositionAndLevel)
{
    const auto area = mainArea();
    writeState ("{ \"/window_pos\": \"fs " + juce::String (area.getX() + 10) + " " + juce::String (area.getY() + 20)
                + " 300 400\", \"/log_level\": 3 }");

    auto& w = window();
    EXPECT_EQ (w.getBounds(), juce::Rectangle<int> (area.getX() + 10, area.getY() + 20, 300, 400));
    EXPECT_EQ (Tazu::Logging::getInstance()->windowLevel, 3);
    EXPECT_FALSE (w.isVisible());
    EXPECT_EQ (w.getName(), "Tazu logging window");

    for (int level = 0; level <= 4; ++level)
        Tazu::Logging::logMessage ("line " + juce::String (level), level);
    // Lines may reach the window after logMessage has returned, so the test waits for the rows
    // instead of reading them at once.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return w.getContent().getNumRows() == 2; },
                                      3000));
    EXPECT_EQ (w.getShownEntries()[0].text, "line 3");
    EXPECT_EQ (w.getShownEntries()[1].text, "line 4");
    EXPECT_TRUE (w.getContent().getNameForRow (1).endsWith (" - line 4"));
}

TEST_F (LoggingWindowTest, SameWindowOnLaterCallsAndDefaultBounds)
{
    auto& first = window();
    auto& second = window();
    EXPECT_EQ (&first, &second);
    // With no state file, the window takes the default size that boundsFromState falls back to.
    EXPECT_EQ (first.getBounds().getWidth(), 600);
    EXPECT_EQ (first.getBounds().getHeight(), 800);
    EXPECT_NE (dynamic_cast<Tazu::LookAndFeel*> (&first.getLookAndFeel()), nullptr);
}

TEST_F (LoggingWindowTest, ADamagedStateFileGivesTheDefaults)
{
    // Nested far deeper than any state: a recursive parser runs out of stack.
    writeState (juce::String::repeatedString ("[", 200000));
    auto& w = window();
    EXPECT_EQ (w.getBounds().getWidth(), 600);
    EXPECT_EQ (w.getBounds().getHeight(), 800);
    // Level 0 is the default and hides nothing, so a broken file cannot silence the window.
    EXPECT_EQ (Tazu::Logging::getInstance()->windowLevel, 0);
}

// Has two rounds, each ended by deleting the log: a window that was not shown must create no file,
// and one that was shown must add its position to the existing state.
TEST_F (LoggingWindowTest, SavesPositionOnlyOnceShown)
{
    auto stateFile = Tazu::LoggingWindow::getStateFile();
    stateFile.getParentDirectory().createDirectory();

    window();
    Tazu::Logging::deleteInstance();
    EXPECT_FALSE (stateFile.existsAsFile()) << "never shown: state untouched";

    // The key "other" means nothing to the window; it is there to show that saving updates the
    // file instead of replacing its contents.
    writeState ("{ \"/log_level\": 1, \"other\": true }");
    auto& w = window();
    const auto area = mainArea();
    w.setVisible (true);
    // Moved while visible, then hidden, so the save has to work for a window that was shown
    // earlier but is hidden at the end.
    w.setBounds (area.getX() + 30, area.getY() + 40, 500, 600);
    w.setVisible (false);
    Tazu::Logging::deleteInstance();

    const auto state = juce::JSON::parse (stateFile.loadFileAsString());
    EXPECT_EQ (state.getProperty ("/log_level", {}).toString(), "1") << "kept, never written";
    EXPECT_TRUE ((bool) state.getProperty ("other", false));
    const auto pos = state.getProperty ("/window_pos", {}).toString();
    // Just the size at the end is compared; the prefix and the position are left open.
    EXPECT_TRUE (pos.endsWith ("500 600")) << pos;
}

// Clearing affects the view alone; the log behind it keeps its entries.
TEST_F (LoggingWindowTest, ClearHidesOlderLinesOnly)
{
    auto& w = window();
    Tazu::Logging::logMessage ("before", 2);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return w.getShownEntries().size() == 1; },
                                      3000));

    w.clear();
    // Entry times are whole seconds, so a line from the second of the clear may still be listed.
    // The check is therefore on the age of the entries and not on an empty list.
    const auto now = juce::Time::currentTimeMillis() / 1000;
    for (const auto& e : w.getShownEntries())
        EXPECT_GE (e.time, now);

    Tazu::Logging::logMessage ("after", 2);
    // Looks at the last entry and not the count, since "before" may still be shown ahead of it.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      {
        const auto& shown = w.getShownEntries();
        return ! shown.isEmpty() && shown.getLast().text == "after"; },
                                      3000));
    EXPECT_GE (Tazu::Logging::getInstance()->getEntries().size(), 2) << "the log keeps every line";
}

TEST_F (LoggingWindowTest, SaveToDesktopWritesTheSupportText)
{
    auto& w = window();
    // The file name comes from the window name: "logging window" at its end gives way to "Support
    // Info.txt". The name must be set before saving.
    w.setName ("Tazu Dorvo logging window");
    Tazu::Logging::logMessage ("hello support", 2);
    Tazu::Logging::logMessage ("sent password=hunter2", 1);

    ASSERT_TRUE (w.saveToDesktop());
    const auto file = Tazu::KnownFolders::desktop().getChildFile ("Tazu Dorvo Support Info.txt");
    EXPECT_EQ (w.getSupportFile(), file);
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("OS:        ")) << text;
    EXPECT_TRUE (text.contains ("INFO - hello support"));
    // The line was logged with its password in clear, so the removal happens on the way to the
    // file.
    EXPECT_TRUE (text.contains ("password=<removed>"));
    EXPECT_FALSE (text.contains ("hunter2"));
    EXPECT_TRUE (text.contains ("\r\n"));
    // The file is on the real desktop folder, so the test removes it again.
    file.deleteFile();
}

TEST_F (LoggingWindowTest, RowsAreColouredByLevel)
{
    auto& w = window();
    for (int level = 0; level <= 4; ++level)
        Tazu::Logging::logMessage ("level " + juce::String (level), level);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return w.getShownEntries().size() >= 5; },
                                      3000));

    auto& content = w.getContent();
    // Counts back from the end, so lines that were in the log before these five do not shift the
    // rows.
    const int first = w.getShownEntries().size() - 5;
    for (int level = 0; level <= 4; ++level)
    {
        // Starts fully transparent, so any pixel with alpha was painted by the row.
        juce::Image row (juce::Image::ARGB, 500, 22, true);
        {
            // The inner scope ends the Graphics object before the pixels are read, so that all
            // drawing has reached the image.
            juce::Graphics g (row);
            content.paintListBoxItem (first + level, g, 500, 22, false);
        }
        // Some levels have no background. For those the colour channels mean nothing, so alpha
        // alone is compared. The pixel at 2, 11 is left of the text and halfway down the 22-pixel
        // row.
        const auto background = Tazu::LoggingWindow::levelBackground (level);
        if (background.isTransparent())
            EXPECT_EQ (row.getPixelAt (2, 11).getAlpha(), 0) << level;
        else
            EXPECT_EQ (row.getPixelAt (2, 11), background) << level;
        EXPECT_EQ (row.getPixelAt (400, 11).getAlpha(), 0) << "background only as wide as the text";

        // Text ink of the level's text colour.
        bool ink = false;
        // Glyph edges are blended with the background, so the scan looks for one fully covered
        // pixel that has the exact text colour.
        for (int x = 4; x < 200 && ! ink; ++x)
            for (int y = 4; y < 18 && ! ink; ++y)
                ink = row.getPixelAt (x, y) == Tazu::LoggingWindow::levelText (level);
        EXPECT_TRUE (ink) << level;
    }
}

} // namespace

// Refreshing by hand and waiting for the window's own update are mixed on purpose, since a line
// picked up by both would be listed twice.
TEST_F (LoggingWindowTest, RefreshesAddEachNewLineOnceAndALevelChangeReadsAllAgain)
{
    auto& w = window();
    const auto texts = [&w]
    {
        juce::StringArray result;
        for (const auto& e : w.getShownEntries())
            result.add (e.text);
        return result;
    };

    Tazu::Logging::logMessage ("one", 1);
    Tazu::Logging::logMessage ("two", 3);
    w.refresh();
    Tazu::Logging::logMessage ("three", 1);
    w.refresh();
    w.refresh(); // nothing new
    Tazu::Logging::logMessage ("four", 4);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return texts().contains ("four"); },
                                      3000));
    // Leaves time for a late second update, which would expose a duplicate of "four".
    TazuTest::pump (50);
    EXPECT_EQ (texts(), juce::StringArray ({ "one", "two", "three", "four" }));
    EXPECT_EQ (w.getContent().getNumRows(), 4);

    // A higher level shows only the lines at or above it, read again from the start.
    Tazu::Logging::getInstance()->windowLevel = 3;
    // Setting the level does not filter by itself here; the refresh applies it. The lines have
    // levels 1, 3, 1 and 4, so a level of 3 leaves "two" and "four".
    w.refresh();
    EXPECT_EQ (texts(), juce::StringArray ({ "two", "four" }));
    Tazu::Logging::getInstance()->windowLevel = 0;
    w.refresh();
    // Lines hidden a moment ago return in their old order, as they are read from the log again.
    EXPECT_EQ (texts(), juce::StringArray ({ "one", "two", "three", "four" }));
}
