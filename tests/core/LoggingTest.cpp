/*
 * Exercises the log, of which the process holds a single instance, created on first use and
 * reached through static calls or the fixture's log(). Lines are gathered in memory from the start
 * and also go to a file once setLogFolder has named a folder. The tests compare those two places
 * with each other and with the text that getLogText puts together from support information, older
 * files and this run's lines. Since the fixture deletes the instance before and after a test,
 * entries, folder and window do not carry over, and some tests delete it themselves to see what
 * ends with it.
 */
#include "LoggingTestFixture.h"

#include <platform/FileCreationTime.h>

#include <thread>

using CoreTest::LoggingTest;
using Tazu::Logging;
using Tazu::LogLevel;

namespace
{
// Returns seconds since the epoch for a wall-clock time of the current day. The final true makes
// juce::Time read the parts as local time, the same way formatEntry prints them, so the expected
// text is 14:05:09 in whatever time zone the test runs.
juce::int64 localTimeToday (int hours, int minutes, int seconds)
{
    const auto now = juce::Time::getCurrentTime();
    // getMonth counts from 0 and the constructor expects that too, so the month needs no
    // correction. The division turns milliseconds into the seconds an entry carries.
    return juce::Time (now.getYear(), now.getMonth(), now.getDayOfMonth(), hours, minutes, seconds, 0, true).toMilliseconds() / 1000;
}
} // namespace

TEST_F (LoggingTest, LineFormatHasLocalTimeTagAndTextForEveryLevel)
{
    // Tags are padded to four letters, which is why LOG and ERR have two blanks before the dash:
    // the text starts in the same column at every level.
    const struct
    {
        int level;
        const char* expected;
    } cases[] = {
        { 0, "14:05:09: DLOG - x" },
        { 1, "14:05:09: LOG  - x" },
        { 2, "14:05:09: INFO - x" },
        { 3, "14:05:09: WARN - x" },
        { 4, "14:05:09: ERR  - x" },
    };

    for (auto& c : cases)
    {
        Tazu::LogEntry entry { localTimeToday (14, 5, 9), "x", (LogLevel) c.level };
        EXPECT_EQ (Logging::formatEntry (entry), c.expected);
    }
}

TEST_F (LoggingTest, FileGetsCrlfLinesOnlyFromTheMomentTheFolderIsSet)
{
    // Logged while no file exists, so this line can reach memory only. The end of the test looks
    // for it in both places.
    Logging::logMessage ("before the folder", LogLevel::INFO);
    log().setLogFolder (temp / "log");
    Logging::logMessage ("x", LogLevel::WARN);
    // A plain number is accepted as a level too; 4 comes out with the ERR tag.
    Logging::logMessage ("second", 4);

    const auto file = log().getLogFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.getFileName().endsWith (".txt"));
    // Eight characters, a T, six more, a dot and three more, as in 20260101T000000.000.txt. The
    // star leaves room for a suffix before the extension.
    EXPECT_TRUE (file.getFileName().matchesWildcard ("????????T??????.???*.txt", false)) << file.getFileName();

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    // Splitting at LF alone leaves the CR at the end of each line, so the checks below can see it.
    const auto lines = juce::StringArray::fromTokens (text, "\n", "");
    ASSERT_EQ (lines.size(), 3) << text; // two lines and the empty rest after the last LF
    EXPECT_TRUE (lines[0].endsWith (": WARN - x\r"));
    EXPECT_TRUE (lines[1].endsWith (": ERR  - second\r"));
    EXPECT_EQ (lines[2], "");
    EXPECT_FALSE (text.contains ("before the folder"));

    const auto all = log().getLogText();
    EXPECT_TRUE (all.contains ("INFO - before the folder\r\n"));
    EXPECT_TRUE (all.contains ("WARN - x\r\n"));
}

TEST_F (LoggingTest, RotationKeepsTheThreeNewestFilesOfAnyNameAndFolder)
{
    // Listed from oldest to newest, with names that sort the other way round: zz is the oldest and
    // 0 the newest. Rotation by name instead of creation time would delete the wrong files.
    const auto folder = temp / "log";
    const juce::Array<juce::File> files { folder.getChildFile ("zz-oldest.txt"),
                                          folder.getChildFile ("sub/b.log"),
                                          folder.getChildFile ("a.txt"),
                                          folder.getChildFile ("sub/deeper/c"),
                                          folder.getChildFile ("0-newest.txt") };
    createInOrder (files);

    log().setLogFolder (folder);

    EXPECT_FALSE (files[0].exists());
    EXPECT_FALSE (files[1].exists());
    for (int i = 2; i < 5; ++i)
        EXPECT_TRUE (files[i].existsAsFile()) << files[i].getFullPathName();
    EXPECT_TRUE (log().getLogFile().existsAsFile());
    // Three kept files and the new log file make four, counted through the subfolders.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true).size(), 4);
}

TEST_F (LoggingTest, RotationLeavesThreeFilesAlone)
{
    const auto folder = temp / "log";
    // Three is the most that rotation keeps, so nothing goes, and the new log file is the fourth.
    createInOrder ({ folder.getChildFile ("1.txt"), folder.getChildFile ("2.txt"), folder.getChildFile ("3.txt") });

    log().setLogFolder (folder);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true).size(), 4);
}

TEST_F (LoggingTest, LogTextHoldsSupportInfoOlderFilesAndThisRunsLines)
{
    const auto folder = temp / "log";
    createInOrder ({ folder.getChildFile ("older.txt") });
    Logging::logMessage ("hello", LogLevel::INFO);

    // Without a log file: support information and the lines only.
    auto text = log().getLogText();
    // No creator has been set yet, so its line is left out and the text begins with the location.
    EXPECT_TRUE (text.startsWith ("Location:  "));
    EXPECT_FALSE (text.contains ("Creator:"));
    EXPECT_FALSE (text.contains ("old older.txt"));
    EXPECT_TRUE (text.endsWith ("INFO - hello\r\n"));

    log().creator = "Tazu Dorvo 3.1.8";
    log().setLogFolder (folder);
    text = log().getLogText();

    // This rule closes the support information and also follows the older file's text, so a reader
    // can tell the parts apart.
    const auto rule = juce::String::repeatedString ("-", 78) + "\r\n\r\n";
    EXPECT_TRUE (text.startsWith ("Creator:   Tazu Dorvo 3.1.8\r\nLocation:  "));
    EXPECT_TRUE (text.contains ("\r\n\r\nComputer:  "));
    EXPECT_TRUE (text.contains ("\r\nAdmin:     "));
    EXPECT_TRUE (text.contains ("\r\n\r\nCPU:       "));
    EXPECT_TRUE (text.contains (" MHz\r\nCores:     "));
    EXPECT_TRUE (text.contains (" GB\r\n" + rule + "old older.txt" + rule));
    EXPECT_TRUE (text.endsWith ("INFO - hello\r\n"));
    // The previous text is the older file with its rule, without support information or lines of
    // this run.
    EXPECT_EQ (log().getPreviousLogText(), "old older.txt" + rule);
}

TEST_F (LoggingTest, SupportInfoHasOneLinePerDisplay)
{
    // Fixed displays make the result independent of the screens present. The describer is static
    // and would outlive the log instance, so the fixture resets it in TearDown.
    Logging::setDisplayDescriber ([]
                                  { return std::vector<Logging::DisplayInfo> { { 1920, 1080, 100 }, { 2560, 1440, 150 } }; });
    const auto info = log().getSupportInfo();
    EXPECT_TRUE (info.contains ("\r\nDisplay:   1920 x 1080 @ 100%\r\nDisplay:   2560 x 1440 @ 150%\r\n---"));
}

TEST_F (LoggingTest, LinesFromManyThreadsReachMemoryAndFileInTheSameOrder)
{
    log().setLogFolder (temp / "log");

    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back ([t]
                              {
            for (int i = 0; i < 200; ++i)
                Logging::logMessage ("thread " + juce::String (t) + " line " + juce::String (i), LogLevel::LOG); });
    for (auto& t : threads)
        t.join();

    // Read after the joins, when no thread can add lines: 6 threads with 200 lines each give 1200.
    const auto entries = log().getEntries();
    ASSERT_EQ (entries.size(), 1200);

    juce::StringArray expected;
    // The order among the threads differs from run to run, so no fixed text can be expected.
    // Memory serves as the reference for the file instead.
    for (auto& e : entries)
        expected.add (Logging::formatEntry (e));

    auto lines = juce::StringArray::fromLines (log().getLogFile().loadFileAsString());
    lines.removeEmptyStrings();
    EXPECT_EQ (lines, expected);
}

namespace
{
// Reports through references to variables of the test, because the window is already gone when the
// test looks at the results.
struct FakeWindow : public Logging::Window
{
    FakeWindow (Logging& l, int& refreshes, bool& fileOpenAtDeletion)
        : log (l), refreshCount (refreshes), fileOpen (fileOpenAtDeletion)
    {
    }
    // An empty file from getLogFile means it is closed. Asking here requires the log to be still
    // usable while it deletes its window.
    ~FakeWindow() override { fileOpen = log.getLogFile() != juce::File(); }
    void refresh() override
    {
        ++refreshCount;
        lastSeen = log.getEntries().size();
    }

    Logging& log;
    int& refreshCount;
    bool& fileOpen;
    int lastSeen = 0;
};
} // namespace

TEST_F (LoggingTest, WindowIsMadeOnceRefreshedOnTheMessageThreadAndDeletedBeforeTheFileCloses)
{
    int refreshes = 0, factoryCalls = 0;
    bool fileOpenAtDeletion = false;
    auto factory = [&] (Logging& l)
    {
        ++factoryCalls;
        return std::make_unique<FakeWindow> (l, refreshes, fileOpenAtDeletion);
    };

    auto* window = log().getWindow (factory);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (log().getWindow (factory), window);
    EXPECT_EQ (factoryCalls, 1);

    log().setLogFolder (temp / "log");
    for (int i = 0; i < 50; ++i)
        Logging::logMessage ("line " + juce::String (i), LogLevel::INFO);

    auto* fake = static_cast<FakeWindow*> (window);
    // Refreshes arrive through the message loop, so it has to run until one of them has seen all
    // 50 lines.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return fake->lastSeen == 50; }));
    EXPECT_LT (refreshes, 50); // many triggers coalesce into few refreshes

    // Takes the window along, so from here on only the test's own variables may be read, not fake.
    Logging::deleteInstance();
    EXPECT_TRUE (fileOpenAtDeletion);
}

TEST_F (LoggingTest, LoggingAfterDeletionStartsAFreshLogWithoutFile)
{
    log().setLogFolder (temp / "log");
    Logging::logMessage ("first", LogLevel::INFO);
    Logging::deleteInstance();
    EXPECT_EQ (Logging::getInstanceWithoutCreating(), nullptr);

    Logging::logMessage ("second", LogLevel::INFO);
    // Asks without creating, so a log found here must come from the logMessage call above.
    auto* fresh = Logging::getInstanceWithoutCreating();
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (fresh->getEntries().size(), 1);
    EXPECT_EQ (fresh->getLogFile(), juce::File());
    EXPECT_EQ (fresh->getExistingWindow(), nullptr);
}

TEST_F (LoggingTest, AnEmptyFolderClosesTheFileAndAnUnwritableOneKeepsLinesInMemory)
{
    log().setLogFolder (temp / "log");
    log().setLogFolder (juce::File());
    EXPECT_EQ (log().getLogFile(), juce::File());

    // A plain file in the place of a parent folder makes creating the folder fail even for root,
    // whom mode bits would not stop.
    const auto blocker = temp / "not-a-folder";
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    log().setLogFolder (blocker.getChildFile ("log"));
    Logging::logMessage ("kept", LogLevel::ERR);
    EXPECT_TRUE (log().getLogText().endsWith ("ERR  - kept\r\n"));
}

TEST_F (LoggingTest, FrameworkLogLinesArriveAtInfoWhileTheLogIsTheCurrentLogger)
{
    // JUCE does not own the current logger, so the log has to unregister itself when it is
    // deleted.
    juce::Logger::setCurrentLogger (&log());
    juce::Logger::writeToLog ("from the framework");
    ASSERT_EQ (log().getEntries().size(), 1);
    EXPECT_EQ (log().getEntries()[0].level, LogLevel::INFO);
    EXPECT_EQ (log().getEntries()[0].text, "from the framework");

    Logging::deleteInstance();
    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr); // never left dangling
}

TEST_F (LoggingTest, EntriesFromAnIndexAreTheLinesFromThereOn)
{
    for (auto text : { "a", "b", "c" })
        Logging::logMessage (text, LogLevel::INFO);
    const auto texts = [] (int first)
    {
        juce::StringArray result;
        for (const auto& e : Logging::getInstance()->getEntriesFrom (first))
            result.add (e.text);
        return result;
    };
    const auto all = texts (0);
    ASSERT_GE (all.size(), 3);
    // With exactly three entries start is 0; with one more line in front it is 1, and the expected
    // texts stay the same.
    const auto start = all.size() - 3; // after any line of the log's own
    EXPECT_EQ (texts (start), juce::StringArray ({ "a", "b", "c" }));
    EXPECT_EQ (texts (start + 2), juce::StringArray ({ "c" }));
    // A negative index counts as 0, and one at or past the end gives an empty list.
    EXPECT_EQ (texts (-1), all);
    EXPECT_TRUE (texts (all.size()).isEmpty());
    EXPECT_TRUE (texts (all.size() + 5).isEmpty());
}
