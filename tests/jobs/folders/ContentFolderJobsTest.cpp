#include "JobsFixture.h"

#include <ProductLog.h>

#include <jobs/MoveContentFolderJob.h>

#include <TestSystem.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
void write (const juce::File& f, const juce::String& content)
{
    f.getParentDirectory().createDirectory();
    ASSERT_TRUE (f.replaceWithText (content, false, false, nullptr)) << f.getFullPathName();
}

class ContentMoveTest : public JobsTest
{
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        ASSERT_FALSE (HasFatalFailure());
        loadWelko (product (1, "Welko"));
        ASSERT_FALSE (HasFatalFailure());
        write (library.getChildFile ("Presets/Bass/One.wks"), "one");
        write (library.getChildFile ("Presets/Two.wks"), "two");
        write (library.getChildFile ("Samples/Kick.wav"), juce::String::repeatedString ("k", 100000));
        write (library.getChildFile ("Readme.txt"), "readme");
        // The elevated side creates what the batch asks for.
        manager->setElevatedRunnerForTesting ([] (ElevatedFileOperations& batch)
                                              {
                                                  for (const auto& path : batch.creates)
                                                      juce::File (path).createDirectory(); });
        recorder.events.clear();
    }

    bool moveAndWait (const juce::File& target)
    {
        manager->moveContentFolder ("welko", target);
        return TazuTest::pumpUntil ([this]
                                    { return recorder.count ("task:0:2") == 1; },
                                    20000);
    }

    std::vector<float> progressValues() const
    {
        std::vector<float> values;
        for (const auto& e : recorder.events)
            if (e.startsWith ("task:0:1:"))
                values.push_back (e.fromLastOccurrenceOf (":", false, false).getFloatValue());
        return values;
    }

    void expectMovedTo (const juce::File& target)
    {
        EXPECT_EQ (target.getChildFile ("Presets/Bass/One.wks").loadFileAsString(), "one");
        EXPECT_EQ (target.getChildFile ("Presets/Two.wks").loadFileAsString(), "two");
        EXPECT_EQ (target.getChildFile ("Samples/Kick.wav").getSize(), 100000);
        EXPECT_EQ (target.getChildFile ("Readme.txt").loadFileAsString(), "readme");
        EXPECT_FALSE (library.exists());
        EXPECT_EQ (manager->getLibraryFolderOf ("welko"), target);
        EXPECT_EQ (manager->getFamilyFolder ("welko"), target.getFullPathName());
        EXPECT_EQ (recorder.count ("error:"), 0);

        // started, then rising progress values no greater than 1, then finished.
        const auto firstTask = std::find_if (recorder.events.begin(), recorder.events.end(), [] (const juce::String& e)
                                             { return e.startsWith ("task:"); });
        ASSERT_NE (firstTask, recorder.events.end());
        EXPECT_EQ (*firstTask, "task:0:0:0");
        EXPECT_EQ (recorder.count ("task:0:0"), 1);
        const auto values = progressValues();
        EXPECT_TRUE (std::is_sorted (values.begin(), values.end()));
        for (auto v : values)
            EXPECT_LE (v, 1.0f);
    }

    void expectKeptOldFolder()
    {
        EXPECT_TRUE (library.isDirectory());
        EXPECT_EQ (manager->getLibraryFolderOf ("welko"), library);
        EXPECT_EQ (recorder.count ("error:Failed to move content folder"), 1);
        EXPECT_EQ (recorder.count ("task:0:2"), 1);
    }
};

/** Waits until a thread of this process is blocked opening a FIFO for reading (the
    kernel names where it waits "wait_for_partner"): the copy has reached the FIFO. */
bool waitForReaderAtFifo (int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    for (;;)
    {
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            if (task.getChildFile ("wchan").loadFileAsString().trim() == "wait_for_partner")
                return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

} // namespace

TEST_F (ContentMoveTest, OnOneFileSystemTheChildrenAreRenamed)
{
    const auto target = driveC.getChildFile ("New library");
    ASSERT_TRUE (moveAndWait (target));
    expectMovedTo (target);
    EXPECT_EQ (recorder.count ("error:"), 0);
}

TEST_F (ContentMoveTest, AcrossFileSystemsEverythingIsCopiedThenTheOldFolderGoes)
{
    TazuTest::ScopedTmpfs mount (temp / "other drive", "size=64m");
    if (! mount.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << mount.error << "); the cross-file-system move is not tested";

    // Enough files for the progress thread to report while they are copied.
    for (int i = 0; i < 400; ++i)
        write (library.getChildFile ("Bulk/Part " + juce::String (i / 50) + "/File " + juce::String (i) + ".bin"),
               juce::String::repeatedString ("x", 20000));
    juce::File::createSymbolicLink (library.getChildFile ("Link to presets"), "Presets", true);

    const auto target = temp.get().getChildFile ("other drive/Library");
    ASSERT_TRUE (moveAndWait (target));
    expectMovedTo (target);
    EXPECT_EQ (ProductManager::getFileCount (target.getChildFile ("Bulk")), 400);
    EXPECT_TRUE (target.getChildFile ("Link to presets").isSymbolicLink());
    EXPECT_EQ (target.getChildFile ("Link to presets").getNativeLinkedTarget(), "Presets");
}

// Entries that come and go in the old folder while it moves (write probes, other
// programs' temporary files) fail no move: what stays arrives.
TEST_F (ContentMoveTest, EntriesThatGoWhileTheFolderMovesFailNoMove)
{
    for (int i = 0; i < 300; ++i)
        write (library.getChildFile ("Item " + juce::String (i) + ".txt"), "item");

    std::atomic<bool> stop { false };
    std::thread churn ([&]
                       {
                           for (int n = 0; ! stop; ++n)
                           {
                               const auto probe = library.getChildFile ("folderTest-" + juce::String (n % 8));
                               if (library.isDirectory() && probe.createDirectory().wasOk())
                                   probe.deleteRecursively();
                           } });

    const auto target = driveC.getChildFile ("New library");
    const bool ended = moveAndWait (target);
    stop = true;
    churn.join();

    ASSERT_TRUE (ended);
    EXPECT_EQ (recorder.count ("error:"), 0);
    EXPECT_EQ (manager->getLibraryFolderOf ("welko"), target);
    EXPECT_EQ (target.getChildFile ("Presets/Bass/One.wks").loadFileAsString(), "one");
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ (target.getChildFile ("Item " + juce::String (i) + ".txt").loadFileAsString(), "item") << i;
}

// A target that is the source, lies inside it or holds it would copy the folder into
// itself and then delete it: refused, nothing moves.
TEST_F (ContentMoveTest, NestedTargetsAreRefused)
{
    // The last reaches a folder inside the old one through a symbolic link.
    const auto link = driveC.getChildFile ("Link into library");
    if (! TazuTest::canMakeSymbolicLinks())
        GTEST_SKIP() << TazuTest::withoutSymbolicLinks;
    ASSERT_TRUE (juce::File::createSymbolicLink (link, library.getChildFile ("Presets").getFullPathName(), false));
    const juce::File targets[] = { library, library.getChildFile ("Presets/New"), library.getParentDirectory(), link.getChildFile ("New") };
    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.getFullPathName());
        recorder.events.clear();
        LogWatch log;
        ASSERT_TRUE (moveAndWait (target));
        expectKeptOldFolder();
        EXPECT_EQ (library.getChildFile ("Presets/Two.wks").loadFileAsString(), "two");
        EXPECT_TRUE (log.contains ("Not moving content folder", productlog::error));
    }
    EXPECT_FALSE (library.getChildFile ("Presets/New/Presets").exists());
}

TEST_F (ContentMoveTest, AMissingSourceIsRefused)
{
    library.deleteRecursively();
    ASSERT_TRUE (moveAndWait (driveC.getChildFile ("New library")));
    EXPECT_EQ (recorder.count ("error:Failed to move content folder"), 1);
    EXPECT_EQ (manager->getLibraryFolderOf ("welko"), library);
}

// What the new folder already holds is never replaced: a file of the same name with other
// bytes, or a folder where a file would go, refuses the move before anything moves.
TEST_F (ContentMoveTest, ANewFolderHoldingOtherFilesOfTheSameNamesRefusesTheMove)
{
    struct Case
    {
        const char* name;
        const char* blockingFile;
        const char* content;
    };
    const Case cases[] = { { "a different file", "Samples/Kick.wav", "the user's own kick" },
                           { "a folder in a file's place", "Readme.txt/inside.txt", "blocks the name" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        recorder.events.clear();
        const auto target = driveC.getChildFile ("New library");
        target.deleteRecursively();
        write (target.getChildFile (c.blockingFile), c.content);
        write (target.getChildFile ("Presets/Two.wks"), "two"); // an identical copy does not block

        LogWatch log;
        ASSERT_TRUE (moveAndWait (target));
        expectKeptOldFolder();
        EXPECT_TRUE (log.contains ("Not moving content folder", productlog::error));
        EXPECT_EQ (target.getChildFile (c.blockingFile).loadFileAsString(), c.content);
        EXPECT_EQ (library.getChildFile ("Samples/Kick.wav").getSize(), 100000);
        EXPECT_EQ (library.getChildFile ("Readme.txt").loadFileAsString(), "readme");
        EXPECT_EQ (library.getChildFile ("Presets/Bass/One.wks").loadFileAsString(), "one");
        EXPECT_FALSE (target.getChildFile ("Presets/Bass").exists());
    }
}

// Into a folder that already holds other things: they stay, identical copies count as
// arrived, and folders of the same name are merged.
TEST_F (ContentMoveTest, ANewFolderKeepsWhatItHeld)
{
    const auto target = driveC.getChildFile ("New library");
    write (target.getChildFile ("Mine.txt"), "mine");
    write (target.getChildFile ("Presets/My own.wks"), "my own");
    write (target.getChildFile ("Presets/Two.wks"), "two");
    ASSERT_TRUE (moveAndWait (target));
    expectMovedTo (target);
    EXPECT_EQ (target.getChildFile ("Mine.txt").loadFileAsString(), "mine");
    EXPECT_EQ (target.getChildFile ("Presets/My own.wks").loadFileAsString(), "my own");
}

// A stop while a child is being copied: the move counts as failed and the family keeps
// its old folder. The child is a FIFO on another file system, so its copy waits for a
// writer: the stop is certain to arrive mid-move.
TEST_F (ContentMoveTest, AStopKeepsTheOldFolder)
{
    TazuTest::ScopedTmpfs mount (temp / "other drive", "size=64m");
    if (! mount.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << mount.error << ")";

    const auto fifo = library.getChildFile ("Waiting.fifo");
    ASSERT_TRUE (TazuTest::makeFifo (fifo));

    const auto target = temp.get().getChildFile ("other drive/Library");
    manager->moveContentFolder ("welko", target);
    ASSERT_TRUE (TazuTest::pumpUntil ([this]
                                      { return recorder.count ("task:0:0") == 1; }));

    // The copy goes on once stopAll has told the job to stop and waits for its end (the
    // main thread then waits on the pool's signal).
    std::atomic<bool> stopWaited { false };
    std::thread writer ([fifo, &stopWaited]
                        {
                            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);
                            const auto main = TazuTest::threadIds();
                            const auto waiting = [&]
                            { return main.empty() || TazuTest::threadWaitsOnALock (main.front()); };
                            while (! (stopWaited = waiting()) && std::chrono::steady_clock::now() < end)
                                std::this_thread::sleep_for (std::chrono::milliseconds (2));
                            TazuTest::releaseFifoReader (fifo, 20000); });
    manager->stopAll();
    writer.join();
    EXPECT_TRUE (stopWaited) << "stopAll was never seen waiting for the job";

    ASSERT_TRUE (TazuTest::pumpUntil ([this]
                                      { return recorder.count ("task:0:2") == 1; }));
    expectKeptOldFolder();
}

// A file that appears in the old folder while the move runs was never copied: it stays
// there instead of going with the old folder. The FIFO holds the copy until it is there.
TEST_F (ContentMoveTest, AFileThatAppearsDuringTheMoveIsKept)
{
    TazuTest::ScopedTmpfs mount (temp / "other drive", "size=64m");
    if (! mount.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << mount.error << ")";

    const auto fifo = library.getChildFile ("Waiting.fifo");
    ASSERT_TRUE (TazuTest::makeFifo (fifo));
    const auto late = library.getChildFile ("Saved meanwhile.wks");

    const auto target = temp.get().getChildFile ("other drive/Library");
    manager->moveContentFolder ("welko", target);
    ASSERT_TRUE (TazuTest::pumpUntil ([this]
                                      { return recorder.count ("task:0:0") == 1; }));

    std::atomic<bool> reachedFifo { false };
    std::thread writer ([fifo, late, &reachedFifo]
                        {
                            reachedFifo = waitForReaderAtFifo (20000);
                            late.replaceWithText ("saved while moving");
                            TazuTest::releaseFifoReader (fifo, 20000); });
    ASSERT_TRUE (TazuTest::pumpUntil ([this]
                                      { return recorder.count ("task:0:2") == 1; },
                                      20000));
    writer.join();
    ASSERT_TRUE (reachedFifo) << "the copy did not reach the FIFO";

    EXPECT_EQ (recorder.count ("error:"), 0);
    EXPECT_EQ (manager->getLibraryFolderOf ("welko"), target);
    EXPECT_EQ (target.getChildFile ("Presets/Two.wks").loadFileAsString(), "two");
    EXPECT_EQ (late.loadFileAsString(), "saved while moving");
    EXPECT_FALSE (target.getChildFile ("Saved meanwhile.wks").exists());
    EXPECT_FALSE (library.getChildFile ("Presets/Two.wks").exists());
}

TEST (ContentMoveProgress, CappedBelowOneUntilTheCountsAreEqual)
{
    struct Case
    {
        juce::int64 count, total;
        float expected;
    };
    const Case cases[] = { { 0, 0, 1.0f }, { 0, 10, 0.0f }, { 5, 10, 0.5f }, { 999, 1000, 0.99f }, { 10, 10, 1.0f }, { 12, 10, 0.99f }, { 3, 0, 0.99f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (ProductManager::MoveContentFolderJob::progressOf (c.count, c.total), c.expected)
            << c.count << " of " << c.total;
}

//==============================================================================
namespace
{
struct Actions : juce::ActionListener
{
    juce::StringArray messages;
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
};

class VerifyContentTest : public JobsTest
{
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        ASSERT_FALSE (HasFatalFailure());
        // The automatic updates at start-up create the content folders too; they are not
        // what these tests count.
        manager->setAutoUpdate (false);
        loadWelko (product (1, "Welko"));
        ASSERT_FALSE (HasFatalFailure());
        manager->addActionListener (&actions);
    }

    void TearDown() override
    {
        manager->removeActionListener (&actions);
        JobsTest::TearDown();
    }

    Actions actions;
};
} // namespace

TEST_F (VerifyContentTest, TheElevatedBatchRepairsAMissingFolder)
{
    // The folder cannot be made directly: a file stands where its parent should be.
    const auto blocker = driveD.getChildFile ("blocked");
    write (blocker, "a file");
    const auto missing = blocker.getChildFile ("Welko library");
    manager->setLibraryFolder ("welko", missing, false);

    std::vector<juce::StringArray> batches;
    manager->setElevatedRunnerForTesting ([&] (ElevatedFileOperations& batch)
                                          {
                                              batches.push_back (batch.creates);
                                              // The elevated side: clear the way and create.
                                              blocker.deleteFile();
                                              for (const auto& path : batch.creates)
                                                  juce::File (path).createDirectory(); });
    LogWatch log;
    EXPECT_FALSE (manager->verifyContentFolders());
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! actions.messages.isEmpty(); }));
    EXPECT_EQ (actions.messages, juce::StringArray ("verifycontent:ok"));
    ASSERT_EQ (batches.size(), 1u);
    EXPECT_EQ (batches[0], juce::StringArray (missing.getFullPathName()));
    EXPECT_TRUE (missing.isDirectory());
    EXPECT_EQ (log.count ("Requesting admin access to create content folders", productlog::warn), 1);
}

TEST_F (VerifyContentTest, AFolderStillMissingIsReported)
{
    const auto blocker = driveD.getChildFile ("blocked");
    write (blocker, "a file");
    const auto missing = blocker.getChildFile ("Welko library");
    manager->setLibraryFolder ("welko", missing, false);
    manager->setElevatedRunnerForTesting ([] (ElevatedFileOperations&) {}); // the user declined

    EXPECT_FALSE (manager->verifyContentFolders());
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! actions.messages.isEmpty(); }));
    EXPECT_EQ (actions.messages, juce::StringArray ("verifycontent:fail: " + missing.getFullPathName()));
}
