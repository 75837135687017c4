/*
 * Checks what changing the VST2 folder or the root of the user folders does to the files on disk,
 * the stored settings, the log and the recorded events, with and without moving the old content.
 * Both fixtures load products through the shared manager, lay out real files and then clear the
 * recorded events, so each count starts at zero. The VST2 fixture swaps the elevated runner for
 * one that records the batch and carries it out in this process. Two later tests remove that
 * runner to reach the process-wide elevated session, so what one test leaves in the session is
 * visible to the next.
 */
#include "JobsFixture.h"

#include <ProductLog.h>

#include <ElevatedSession.h>
#include <platform/ElevationLauncher.h>
#include <platform/KnownFolders.h>

#include <TestSystem.h>

namespace
{
using PathPair = ElevatedFileOperations::PathPair;

// JUCE gives an empty string for a file it cannot read, so comparing with non-empty content also
// proves that the file exists.
juce::String text (const juce::File& f)
{
    return f.loadFileAsString();
}

// A failed ASSERT in here returns from this helper alone: the test is marked as failed, but its
// body runs on.
void write (const juce::File& f, const juce::String& content)
{
    f.getParentDirectory().createDirectory();
    // The null line ending leaves the text as it is, so the bytes on disk are the ones later
    // compared.
    ASSERT_TRUE (f.replaceWithText (content, false, false, nullptr)) << f.getFullPathName();
}

/** Three VST2 products (two of them list one plug-in name in different case) and one
    without VST2, with their plug-ins in an old VST2 folder. */
class Vst2FolderTest : public JobsTest
{
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        // A fatal failure in the base set-up only ends that function, so it has to be asked for
        // here before the manager is used.
        ASSERT_FALSE (HasFatalFailure());
        loadWelko (product (1, "Welko", R"("HAS_VST2":true,"PLUGIN_FILES":"Welko")") + ","
                   + product (2, "Welko FX", R"("HAS_VST2":true,"PLUGIN_FILES":"WELKO,Farn")") + ","
                   + product (3, "Other", R"("HAS_VST2":false,"PLUGIN_FILES":"Other")"));
        ASSERT_FALSE (HasFatalFailure());

        oldFolder = temp / "old vst";
        newFolder = temp / "new vst";
        write (oldFolder.getChildFile ("Welko.dll"), "welko old");
        write (oldFolder.getChildFile ("Farn.dll"), "farn old");
        write (oldFolder.getChildFile ("Other.dll"), "other");
        // The two copies of Farn.dll differ on purpose: their content shows afterwards whether one
        // has replaced the other.
        write (newFolder.getChildFile ("Farn.dll"), "farn already there");
        manager->setVst2Path (oldFolder, false);

        // The batch goes to the process-wide elevated session in the program; here it is
        // recorded and its operations are done directly, as the session does first.
        manager->setElevatedRunnerForTesting ([this] (ElevatedFileOperations& batch)
                                              {
                                                  // Recorded before the batch is carried out, so moves
                                                  // holds what the manager asked for whatever the
                                                  // outcome. Of the four results only the moves left
                                                  // undone are kept, and a test can expect that list
                                                  // to be empty.
                                                  moves.addArray (batch.moves);
                                                  juce::StringArray deletes, creates;
                                                  juce::Array<PathPair> copies, left;
                                                  batch.tryUnelevated (deletes, creates, copies, left);
                                                  failedDirectly.addArray (left); });
        // Setting the starting folder above goes through the same call the tests count events for,
        // so its events are dropped here.
        recorder.events.clear();
    }

    juce::File oldFolder, newFolder;
    // Both lists grow over the batches of a test. One entry in moves therefore means one move in
    // total, not one in the latest batch.
    juce::Array<PathPair> moves, failedDirectly;
};
} // namespace

TEST_F (Vst2FolderTest, WithoutMovingOnlyTheFolderChanges)
{
    LogWatch log;
    manager->setVst2Path (newFolder, false);

    EXPECT_EQ (manager->getVst2Path(), newFolder.getFullPathName());
    EXPECT_EQ (recorder.count ("folders"), 1);
    EXPECT_EQ (log.count ("VST2 path: " + newFolder.getFullPathName(), productlog::info), 1);
    EXPECT_FALSE (log.contains ("Requesting admin access"));
    EXPECT_TRUE (moves.isEmpty());
    EXPECT_TRUE (oldFolder.getChildFile ("Welko.dll").existsAsFile());
}

TEST_F (Vst2FolderTest, MovesEachPluginOnceAndLeavesExistingTargets)
{
    LogWatch log;
    // The checks follow without pumping messages, so they also require the batch to have run by
    // the time setVst2Path returns.
    manager->setVst2Path (newFolder, true);

    // "Welko" and "WELKO" are one plug-in; "Farn" exists in the new folder; "Other" has no VST2.
    ASSERT_EQ (moves.size(), 1);
    EXPECT_EQ (moves[0].first, oldFolder.getChildFile ("Welko.dll").getFullPathName());
    EXPECT_EQ (moves[0].second, newFolder.getChildFile ("Welko.dll").getFullPathName());
    EXPECT_TRUE (failedDirectly.isEmpty());

    EXPECT_EQ (text (newFolder.getChildFile ("Welko.dll")), "welko old");
    EXPECT_FALSE (oldFolder.getChildFile ("Welko.dll").exists());
    // Farn.dll stays on both sides with its own content: an existing target is not overwritten,
    // and the old copy is not deleted as if it had arrived.
    EXPECT_EQ (text (newFolder.getChildFile ("Farn.dll")), "farn already there");
    EXPECT_EQ (text (oldFolder.getChildFile ("Farn.dll")), "farn old");
    EXPECT_TRUE (oldFolder.getChildFile ("Other.dll").existsAsFile());
    EXPECT_FALSE (newFolder.getChildFile ("Other.dll").exists());

    EXPECT_EQ (log.count ("Requesting admin access to move vst2 plugin", productlog::warn), 1);
    // A change that moves reports "folders" twice, one that does not move reports it once. The
    // second report does not depend on a batch: the next test gets two as well, although its
    // runner is not called.
    EXPECT_EQ (recorder.count ("folders"), 2);
    EXPECT_EQ (manager->getVst2Path(), newFolder.getFullPathName());
}

TEST_F (Vst2FolderTest, NothingToMoveStillLogsAndRunsNoBatch)
{
    // With Welko.dll put in place by hand, both VST2 plug-ins exist in the new folder and no pair
    // is left to move.
    oldFolder.getChildFile ("Welko.dll").moveFileTo (newFolder.getChildFile ("Welko.dll"));
    LogWatch log;
    bool ran = false;
    manager->setElevatedRunnerForTesting ([&] (ElevatedFileOperations&)
                                          { ran = true; });
    manager->setVst2Path (newFolder, true);

    EXPECT_FALSE (ran);
    EXPECT_EQ (log.count ("Requesting admin access to move vst2 plugin", productlog::warn), 1);
    EXPECT_EQ (recorder.count ("folders"), 2);
}

//==============================================================================
namespace
{
class UserFolderTest : public JobsTest
{
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        ASSERT_FALSE (HasFatalFailure());
        loadWelko (product (1, "Welko"));
        ASSERT_FALSE (HasFatalFailure());
        oldFamily = userRoot.getChildFile ("welko");
        ASSERT_TRUE (oldFamily.isDirectory());
        newRoot = driveD.getChildFile ("Users");
        newFamily = newRoot.getChildFile ("welko");
        recorder.events.clear();
    }

    // A family's folder is its root plus the family key, so the root "Users" gives "Users/welko".
    // The old one exists once the family is loaded; the new one is only a path until a test or the
    // manager creates it.
    juce::File oldFamily, newRoot, newFamily;
};
} // namespace

TEST_F (UserFolderTest, MergesIntoTheNewFolderAndTidiesTheOldRoot)
{
    // Two kinds of name clash: likes.csv has the same bytes on both sides and ends as one file,
    // while favorites.csv differs, so both versions must survive, the old one arriving as
    // favorites(2).csv.
    write (oldFamily.getChildFile ("likes.csv"), "1,2,3");
    write (newFamily.getChildFile ("likes.csv"), "1,2,3");
    write (oldFamily.getChildFile ("favorites.csv"), "old favourites");
    write (newFamily.getChildFile ("favorites.csv"), "new favourites");
    write (oldFamily.getChildFile ("User presets/Pad.wks"), "pad");
    write (oldFamily.getChildFile (".hidden"), "hidden");
    // What counts as empty when tidying: a folder with just .DS_Store, a thumbs.db in the root and
    // a chain of empty folders all go. The notes file is real content and keeps its folder and the
    // root in place.
    write (oldFamily.getChildFile ("Empty/.DS_Store"), "mac");
    write (userRoot.getChildFile ("thumbs.db"), "win");
    userRoot.getChildFile ("empty sibling/deeper").createDirectory();
    write (userRoot.getChildFile ("keep/notes.txt"), "not ours");

    manager->setUserFolder (newRoot, true);

    EXPECT_EQ (text (newFamily.getChildFile ("likes.csv")), "1,2,3");
    EXPECT_EQ (text (newFamily.getChildFile ("favorites.csv")), "new favourites");
    EXPECT_EQ (text (newFamily.getChildFile ("favorites(2).csv")), "old favourites");
    EXPECT_EQ (text (newFamily.getChildFile ("User presets/Pad.wks")), "pad");
    // Hidden files have to be moved as well, since the old family folder is deleted afterwards and
    // would take them with it.
    EXPECT_EQ (text (newFamily.getChildFile (".hidden")), "hidden");

    EXPECT_FALSE (oldFamily.exists());
    EXPECT_FALSE (userRoot.getChildFile ("thumbs.db").exists());
    EXPECT_FALSE (userRoot.getChildFile ("empty sibling").exists());
    EXPECT_EQ (text (userRoot.getChildFile ("keep/notes.txt")), "not ours");
    EXPECT_TRUE (userRoot.isDirectory()); // still holds a file

    EXPECT_EQ (FamilySettings::getUserFolderText ("welko"), newFamily.getFullPathName());
    EXPECT_EQ (manager->getUserFolderRoot(), newRoot.getFullPathName());
    // Unlike a VST2 change, a new user folder sends no "folders" event.
    EXPECT_EQ (recorder.count ("folders"), 0);
}

// A new root that is the old one under another name (a symbolic link): every file is
// already where it should be, and none is taken for a duplicate of itself and deleted.
TEST_F (UserFolderTest, ANewRootThatIsTheOldOneUnderAnotherNameLosesNothing)
{
    write (oldFamily.getChildFile ("likes.csv"), "1,2,3");
    write (oldFamily.getChildFile ("User presets/Pad.wks"), "pad");
    const auto linkedRoot = driveD.getChildFile ("Linked users");
    if (! TazuTest::canMakeSymbolicLinks())
        GTEST_SKIP() << TazuTest::withoutSymbolicLinks;
    ASSERT_TRUE (juce::File::createSymbolicLink (linkedRoot, userRoot.getFullPathName(), false));

    manager->setUserFolder (linkedRoot, true);

    EXPECT_EQ (text (oldFamily.getChildFile ("likes.csv")), "1,2,3");
    EXPECT_EQ (text (oldFamily.getChildFile ("User presets/Pad.wks")), "pad");
    // The setting holds the path as it was given, through the link, not the folder it resolves to.
    EXPECT_EQ (FamilySettings::getUserFolderText ("welko"), linkedRoot.getChildFile ("welko").getFullPathName());
}

TEST_F (UserFolderTest, OldRootGoesWhenNothingIsLeftInIt)
{
    write (oldFamily.getChildFile ("likes.csv"), "x");
    manager->setUserFolder (newRoot, true);
    EXPECT_FALSE (userRoot.exists());
    EXPECT_EQ (text (newFamily.getChildFile ("likes.csv")), "x");
}

TEST_F (UserFolderTest, TheSameRootAgainWritesNothing)
{
    write (oldFamily.getChildFile ("likes.csv"), "x");
    const auto settingsFile = FamilySettings::fileFor ("welko");
    // Saves are written off the message thread: none may be in flight while the file is
    // stamped, nor left pending when it is compared.
    FamilySettings::flushPendingSaves();
    const auto before = settingsFile.loadFileAsString();
    // A time one hour back makes a write show even if it stores identical content, which comparing
    // the text alone would miss.
    const auto stamp = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    ASSERT_TRUE (settingsFile.setLastModificationTime (stamp));

    manager->setUserFolder (userRoot, true);
    FamilySettings::flushPendingSaves();

    // Compared in whole seconds because a file time may be stored without its milliseconds: a
    // stamp of 5000999 ms read back as 5000000 gives 5000 on both sides.
    EXPECT_EQ (settingsFile.getLastModificationTime().toMilliseconds() / 1000, stamp.toMilliseconds() / 1000);
    EXPECT_EQ (settingsFile.loadFileAsString(), before);
    EXPECT_EQ (text (oldFamily.getChildFile ("likes.csv")), "x");
}

TEST_F (UserFolderTest, WithoutMovingTheNewFolderIsMadeAndRecorded)
{
    write (oldFamily.getChildFile ("likes.csv"), "x");
    manager->setUserFolder (newRoot, false);

    EXPECT_TRUE (newFamily.isDirectory());
    EXPECT_FALSE (newFamily.getChildFile ("likes.csv").exists());
    EXPECT_EQ (text (oldFamily.getChildFile ("likes.csv")), "x");
    EXPECT_EQ (FamilySettings::getUserFolderText ("welko"), newFamily.getFullPathName());
}

// A stored folder that is not the family's own (a root, the home folder, any folder with
// another name, or one holding the new folder) never has its files moved or tidied.
TEST_F (UserFolderTest, OnlyTheFamilysOwnFolderMoves)
{
    const auto home = Tazu::KnownFolders::home();
    write (home.getChildFile ("welko-test-file.txt"), "home file");
    home.getChildFile ("welko-test-empty").createDirectory();
    const auto documents = temp / "Documents";
    write (documents.getChildFile ("report.txt"), "mine");
    // Here the target would be welko/inside/welko, below the folder being moved, so a move would
    // put the folder into itself.
    const auto nestedRoot = oldFamily.getChildFile ("inside");

    struct Case
    {
        const char* label;
        juce::File stored;
        juce::File root;
        juce::File keptFile;
    };
    const Case cases[] = {
        { "home", home, newRoot, home.getChildFile ("welko-test-file.txt") },
        { "other name", documents, newRoot, documents.getChildFile ("report.txt") },
        { "new folder inside", oldFamily, nestedRoot, oldFamily.getChildFile ("likes.csv") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        write (oldFamily.getChildFile ("likes.csv"), "x");
        // Written straight into the settings, which replaces the folder recorded by the previous
        // round and gives each case its own starting point.
        FamilySettings::setUserFolder ("welko", c.stored.getFullPathName());

        manager->setUserFolder (c.root, true);

        EXPECT_TRUE (c.keptFile.existsAsFile());
        // Refusing to move the files does not refuse the change: the new folder is recorded in all
        // three cases.
        EXPECT_EQ (FamilySettings::getUserFolderText ("welko"), c.root.getChildFile ("welko").getFullPathName());
    }
    // Tidying the home folder would have removed this empty folder, so its presence shows that the
    // home folder was left alone.
    EXPECT_TRUE (home.getChildFile ("welko-test-empty").isDirectory());
    EXPECT_FALSE (newRoot.getChildFile ("welko/welko-test-file.txt").exists());
    EXPECT_FALSE (newRoot.getChildFile ("welko/report.txt").exists());
    // No ASSERT stands in this test's own body, so the clean-up of the home folder is reached
    // after a failed check too.
    home.getChildFile ("welko-test-file.txt").deleteFile();
    home.getChildFile ("welko-test-empty").deleteFile();
}

// Without the test seam the batch goes to ElevatedFileOperations with the process-wide
// session; moves that succeed directly never start it.
TEST_F (Vst2FolderTest, MovesThatSucceedDirectlyNeedNoElevatedSession)
{
    // An empty function takes out the fixture's runner, so moves and failedDirectly stay empty
    // here and the files themselves are checked.
    manager->setElevatedRunnerForTesting ({});
    manager->setVst2Path (newFolder, true);
    EXPECT_EQ (text (newFolder.getChildFile ("Welko.dll")), "welko old");
    EXPECT_FALSE (oldFolder.getChildFile ("Welko.dll").exists());
    EXPECT_FALSE (getElevatedSession().isConnected());
}

#ifdef TAZU_CORE_HELPER
namespace
{
/** Starts the elevated side in a mount namespace of its own without the read-only mount
    over the folder: there it may write what this process may not. */
class NamespaceLauncher : public Tazu::ElevationLauncher
{
public:
    explicit NamespaceLauncher (juce::File readOnlyIn) : readOnly (std::move (readOnlyIn)) {}

    // Runs the helper through unshare and a shell. The first argument after the script becomes $0,
    // the folder to unmount; the executable and its arguments become "$@". Quoting keeps a path
    // such as "old vst" in one piece. Private propagation confines the unmount to the new
    // namespace, so this process still sees the folder as read-only. The helper starts only if the
    // unmount succeeds, and exec puts it in the shell's place.
    Launch launch (const juce::File& executable, const juce::StringArray& arguments) override
    {
        juce::StringArray wrapped { "--mount", "--propagation", "private", "/bin/sh", "-c", "umount \"$0\" && exec \"$@\"", readOnly.getFullPathName(), executable.getFullPathName() };
        wrapped.addArray (arguments);
        return Tazu::ElevationLauncher::createDirect()->launch (juce::File ("/usr/bin/unshare"), wrapped);
    }

private:
    juce::File readOnly;
};

} // namespace

// The old folder is read-only for this process, so the direct move fails; the batch then
// runs in the elevated session (the core's helper program), which moves the plug-in.
TEST_F (Vst2FolderTest, MovesThatFailDirectlyRunElevated)
{
    if (! TazuTest::runsAsRoot() || ! juce::File ("/usr/bin/unshare").existsAsFile())
        GTEST_SKIP() << "needs root and unshare (Linux) to give the elevated side other rights";
    TazuTest::ScopedReadOnlyMount readOnly (oldFolder);
    if (! readOnly.readOnly)
        GTEST_SKIP() << "cannot mount the old folder read-only here";
    // Root passes permission bits but not a read-only mount. The probe confirms that a direct
    // write fails, without which the test could pass with no elevated session at all.
    ASSERT_FALSE (oldFolder.getChildFile ("probe").create().wasOk());

    // The launcher has to be in place before the folder changes, because the batch that follows is
    // what starts the session.
    getElevatedSession().setLauncher (std::make_unique<NamespaceLauncher> (oldFolder), juce::File (TAZU_CORE_HELPER));
    manager->setElevatedRunnerForTesting ({});
    manager->setVst2Path (newFolder, true);
    // Read before stop, which ends the connection. The session is then stopped and given its
    // default launcher ahead of the checks, because it outlives this test and another one expects
    // it not to be connected.
    const bool connected = getElevatedSession().isConnected();
    getElevatedSession().stop();
    getElevatedSession().setLauncher (Tazu::ElevationLauncher::createDefault(),
                                      juce::File::getSpecialLocation (juce::File::currentExecutableFile));

    EXPECT_TRUE (connected);
    EXPECT_EQ (text (newFolder.getChildFile ("Welko.dll")), "welko old");
    EXPECT_FALSE (oldFolder.getChildFile ("Welko.dll").exists());
    EXPECT_EQ (text (oldFolder.getChildFile ("Farn.dll")), "farn old");
}
#endif
