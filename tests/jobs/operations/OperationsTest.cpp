/*
 * Runs the product manager's jobs against real files in a temporary library: verification,
 * automatic repair and update, first-run scans, uninstalling, delete lists and installer starts. A
 * typical test loads a small product family, waits until its start-up work has ended, sets a file
 * list and the files on disk, and then calls the manager. Jobs run on pools and report back
 * through the message thread, so a test has to pump that thread until a status, log line or event
 * appears before it checks the outcome. Products, recorded events and the Windows version override
 * are shared state, which is why they are set or cleared just before the step that depends on
 * them.
 */
#include "JobsFixture.h"

#include <InstallerRun.h>
#include <ProductChecks.h>
#include <ProductManagerInternal.h>
#include <jobs/StartInstallerJob.h>

#include <TestSystem.h>

#include <memory>

namespace
{
// One modification time, in milliseconds, for nearly every listed file, so that a date mismatch
// arises just where a test shifts or rewrites a file.
constexpr juce::int64 listedTime = 1700000000000;

/** Notes every product's action as the listeners see it change. */
struct ActionWatch : ProductManager::Listener
{
    // The watch registers itself here and unregisters in its destructor, so it must be destroyed
    // before the manager it refers to.
    ProductManager& manager;
    std::vector<std::pair<int, int>> seen; // (product id, action)
    std::vector<std::pair<int, int>> statuses; // (product id, status)
    explicit ActionWatch (ProductManager& m) : manager (m) { manager.addListener (this); }
    ~ActionWatch() override { manager.removeListener (this); }
    // Both values are read when the callback arrives, not when the change was made. Each call adds
    // one entry to both vectors, so equal indexes belong to the same notification.
    void productStateChanged (int id) override
    {
        seen.emplace_back (id, manager.getProduct (id).action.load());
        statuses.emplace_back (id, manager.getProduct (id).status.load());
    }
    // Searches the whole history, so it tells that an action was seen at some time, not when or in
    // which order. A test that must ignore earlier actions creates a new watch.
    bool sawAction (int id, int action) const
    {
        return std::find (seen.begin(), seen.end(), std::make_pair (id, action)) != seen.end();
    }
};

// Keeps the broadcast texts in order of arrival, so that tests can check the first and last
// message as well as their presence.
struct Actions : juce::ActionListener
{
    juce::StringArray messages;
    void actionListenerCallback (const juce::String& m) override { messages.add (m); }
};
} // namespace

/** The Welko family with four expansions, once its start-up scan has ended. */
class OperationsTest : public JobsTest
{
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the next line would go on with a manager that may not exist.
        ASSERT_FALSE (HasFatalFailure());
        manager->addActionListener (&actions);
    }

    void TearDown() override
    {
        // The listener is a member of this fixture, so it is taken off while the manager still
        // exists, before the base class tears down.
        manager->removeActionListener (&actions);
        // The override is global to the process. An empty function clears it, so a version faked
        // by one test does not reach the next.
        setWindowsVersionTextForTesting ({});
        JobsTest::TearDown();
    }

    void loadPacks (const juce::String& extra = {})
    {
        // The names are chosen so that id order, plain text order and natural order differ: ids 1,
        // 3, 2 are Pack 1, Pack 9, Pack 10. Pack 10 requires product 3, and Pack 2 is in
        // development. Anything in extra must be complete product entries, as it is joined on with
        // a comma.
        loadWelko ({}, product (1, "Pack 1") + "," + product (2, "Pack 10", R"("DORVO_REQUIREMENTS":[3])") + "," + product (3, "Pack 9") + "," + product (4, "Pack 2", R"("STATUS":"IN DEVELOPMENT")") + (extra.isNotEmpty() ? "," + extra : juce::String()));
        settle();
    }

    /** Until no scan, verification or queue item is left. */
    void settle()
    {
        // All three conditions have to hold in the same check, because a finished scan can leave
        // queue items and an empty queue can leave a product busy. A timeout fails the test but
        // returns from this helper alone, so the caller continues.
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          {
                                              if (manager->hasFirstRunJob ("welko") || manager->getQueueSize() != 0)
                                                  return false;
                                              for (const auto id : manager->getProductIds())
                                                  if (! manager->getProduct (id).isIdle())
                                                      return false;
                                              return true; },
                                          30000));
        // Gives messages that were posted by the last job a chance to arrive after the conditions
        // became true.
        pump (100);
    }

    /** Until the scans ended and a deep verification queued behind the general pool's
        work has left the queue: what that work posted (a trigger's call too) has arrived.
        The product verified (1) gets its status back. */
    void afterTheGeneralPoolsWork()
    {
        settle();
        // The deep verification below serves as a marker behind the earlier work, but it
        // overwrites the status. Callers have set that status on purpose, so it is kept here and
        // put back at the end.
        const auto status = manager->getProduct (1).status.load();
        manager->verifyProduct (1, true, false);
        ASSERT_EQ (manager->getQueueSize(), 1);
        settle();
        ASSERT_TRUE (TazuTest::pumpPosted());
        manager->getProduct (1).status = status;
    }

    /** Runs one verification and waits for the status it sets. */
    int verifyNow (int id, bool deep, bool autoRepair = false)
    {
        // Old events must go first, otherwise a state event from an earlier run would satisfy the
        // wait at once and a stale status would be returned.
        recorder.events.clear();
        manager->verifyProduct (id, deep, autoRepair);
        // EXPECT is used because ASSERT needs a function that returns void. After a timeout the
        // current status is still returned, and the caller's own comparison then runs on it.
        EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                          { return recorder.count ("state:" + juce::String (id)) >= 1 && manager->getProduct (id).isIdle()
                                                   && manager->getQueueSize() == 0; },
                                          10000));
        pump (50);
        return manager->getProduct (id).status.load();
    }

    // The contents are 10, 19 and 5 bytes long, 34 in total. The completion values in the tests
    // are fractions of that sum, so changing a text here changes them too.
    std::vector<ListedFile> packFiles (const juce::String& folder) const
    {
        return { { "$welko$/" + folder + "/A.wks", "first file", listedTime },
                 { "$welko$/" + folder + "/B.wav", "second, longer file", listedTime },
                 { "$welko$/" + folder + "/Sub/C.txt", "third", listedTime } };
    }

    Actions actions;
};

TEST_F (OperationsTest, VerificationDecidesTheStatusByWhatIsOnDisk)
{
    loadPacks();

    struct Case
    {
        const char* what;
        std::function<void (const std::vector<ListedFile>&)> prepare;
        int status;
        double completion;
    };
    // Completion counts the bytes of files that pass. With A and B good and C missing it is (10 +
    // 19) / 34 = 29/34. A file with a wrong date adds nothing although its bytes are there, so the
    // last case gives 29/34 as well. "changed!!!" has the same 10 bytes as the original A, so its
    // size alone does not give it away.
    const Case cases[] = {
        { "nothing present", [] (auto&) {}, product::Instance::download, 0.0 },
        { "all present", [&] (auto& f)
          { for (auto& x : f) install (x); },
          product::Instance::installed,
          1.0 },
        { "one missing", [&] (auto& f)
          { install (f[0]); install (f[1]); },
          product::Instance::update,
          29.0 / 34.0 },
        { "one broken, none present", [&] (auto& f)
          { install (f[0]).replaceWithText ("changed!!!", false, false, nullptr); },
          product::Instance::update,
          0.0 },
        { "one with an old date", [&] (auto& f)
          { for (auto& x : f) install (x); install (f[2], -60000); },
          product::Instance::update,
          29.0 / 34.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from an empty folder, as files left by the case before would change
        // both status and completion.
        library.getChildFile ("P1").deleteRecursively();
        const auto files = packFiles ("P1");
        setList (1, files);
        c.prepare (files);

        LogWatch log;
        EXPECT_EQ (verifyNow (1, false), c.status);
        EXPECT_NEAR (manager->getProduct (1).progress.completion.load(), c.completion, 1e-9);
        // The verification notes which modification of the product it was made against, whatever
        // status it arrives at.
        EXPECT_EQ (manager->getProduct (1).verifiedAgainst, manager->getProduct (1).info.lastModification);
        // Among the cases just the broken file has status update with completion 0, so this picks
        // it out without another field in the table.
        if (c.status == product::Instance::update && c.completion == 0.0)
        {
            EXPECT_EQ (log.count ("Pack 1: Files broken: 1", Tazu::ERR), 1);
        }
        if (c.status == product::Instance::update)
        {
            // The length compared is that of the files that passed, 29 or 0 against 34. That is
            // why the line also appears for the old date, where all 34 bytes are on disk.
            EXPECT_TRUE (log.contains ("Pack 1: Total length incorrect: ", Tazu::ERR));
        }
    }

    // A deep check reads the content: same size, other bytes.
    const auto files = packFiles ("P1");
    // Installs all three again, because the last case left the third file with an old date.
    for (auto& f : files)
        install (f);
    // The replacement has 19 bytes and the listed time, just as the list says. The quick check
    // therefore accepts it, and reading the content is the one way to notice the change.
    install ({ files[1].name, "second, LONGER file", listedTime });
    EXPECT_EQ (verifyNow (1, false), product::Instance::installed);
    EXPECT_EQ (verifyNow (1, true), product::Instance::update);
}

TEST_F (OperationsTest, IncompatibleUnavailableAndUnloadedProductsTouchNoFile)
{
    loadPacks (product (5, "Future Pack", R"("MIN_WIN":"12")"));
    setWindowsVersionTextForTesting ([]
                                     { return juce::String ("11"); });

    // Incompatible: not one file is looked at (an unlisted file would be removed otherwise).
    const auto files = packFiles ("P5");
    setList (5, files);
    const auto stray = library.getChildFile ("P5/Stray.wks");
    install (files[0]);
    stray.replaceWithText ("not listed");
    LogWatch log;
    EXPECT_EQ (verifyNow (5, false), product::Instance::incompatible);
    EXPECT_EQ (log.count ("Future Pack is incompativle with your OS Version", Tazu::ERR), 1);
    EXPECT_TRUE (stray.existsAsFile());
    setWindowsVersionTextForTesting ([]
                                     { return juce::String ("12"); });
    // With the version requirement met the same files are examined: one of three is present, which
    // gives update, and the unlisted file is removed.
    EXPECT_EQ (verifyNow (5, false), product::Instance::update);
    EXPECT_FALSE (stray.existsAsFile());

    // A list of length 0 from the service: not available, logged by id.
    setList (3, {}, 0);
    EXPECT_EQ (verifyNow (3, false), product::Instance::notAvailable);
    EXPECT_EQ (log.count ("3 is not available", Tazu::ERR), 1);

    // A list never loaded (and none cached) leaves the status alone.
    manager->getProduct (1).status = product::Instance::installed;
    manager->verifyProduct (1, false, false);
    // The status is not meant to change here, so there is no new value to wait for. The log line
    // marks the end of the attempt instead.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return log.contains ("Pack 1: file list not loaded, status kept"); }));
    pump (100);
    EXPECT_EQ (manager->getProduct (1).status.load(), product::Instance::installed);

    // With a cached list the verification reads it first.
    const auto cached = ProductManager::getCachedFileList (1);
    cached.getParentDirectory().createDirectory();
    // No list was set for product 1 in this test, so the cache is the one source. Nothing of P1 is
    // on disk, hence download rather than the installed status set above.
    ASSERT_TRUE (cached.replaceWithText (fileListJson (packFiles ("P1"))));
    EXPECT_EQ (verifyNow (1, false), product::Instance::download);
    EXPECT_TRUE (manager->getFileList (manager->getProduct (1))->loaded);
}

TEST_F (OperationsTest, AutoRepairQueuesTheProductAndItsMissingRequirementsOnlyWithAutomaticUpdates)
{
    loadPacks();
    const auto files = packFiles ("P2");
    setList (2, files);
    setList (3, packFiles ("P3")); // the requirement: nothing on disk
    // One of three files makes Pack 10 outdated rather than absent, while its requirement, Pack 9,
    // is set to download. Both should be queued by a repair.
    install (files[0]);
    manager->getProduct (3).status = product::Instance::download;

    {
        manager->setAutoUpdate (false);
        ActionWatch watch (*manager);
        EXPECT_EQ (verifyNow (2, false, true), product::Instance::update);
        // There is no event to wait for when nothing should happen, so the test allows a fixed
        // time in which a wrongly queued repair would show itself.
        pump (200);
        EXPECT_FALSE (watch.sawAction (2, product::Instance::queued));
        EXPECT_FALSE (watch.sawAction (3, product::Instance::queued));
    }
    {
        manager->setAutoUpdate (true);
        ActionWatch watch (*manager);
        EXPECT_EQ (verifyNow (2, false, false), product::Instance::update);
        pump (200);
        EXPECT_FALSE (watch.sawAction (2, product::Instance::queued)); // no repair asked
    }
    {
        ActionWatch watch (*manager);
        manager->verifyProduct (2, true, true); // deep: its queue item goes before the repair is queued
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return watch.sawAction (2, product::Instance::none) && watch.sawAction (3, product::Instance::queued) && watch.sawAction (2, product::Instance::queued); },
                                          10000));
    }
    // The repair has queued real work. It is cancelled and waited for, so that no job is left
    // running when the fixture is torn down.
    manager->cancelAll (false);
    settle();
}

TEST_F (OperationsTest, FirstRunScansTheFamilysOutdatedProductsOnceAtATime)
{
    loadPacks();
    const auto files = packFiles ("P1");
    setList (1, files);
    for (auto& f : files)
        install (f);
    setList (3, packFiles ("P3"));
    // The scan picks products by status update, whatever is on disk. Pack 1 is complete and Pack 9
    // has no files, so the scan must correct the two statuses in different directions, to
    // installed and to download.
    manager->getProduct (1).status = product::Instance::update;
    manager->getProduct (3).status = product::Instance::update;
    actions.messages.clear();

    // The family is marked verified already by its first scan (nothing was outdated then).
    EXPECT_TRUE (manager->isDeepVerified ("welko"));
    EXPECT_EQ (actions.messages.size(), 0);

    LogWatch log;
    ASSERT_TRUE (manager->queueFirstRun ("welko", false));
    // The family is the same in another spelling: the lookup ignores case, and a second request is
    // turned down with false while the first is pending.
    EXPECT_FALSE (manager->queueFirstRun ("WELKO", false)); // one at a time per family
    EXPECT_TRUE (manager->hasFirstRunJob ("Welko"));
    settle();
    EXPECT_FALSE (manager->hasFirstRunJob ("welko"));

    EXPECT_EQ (log.count ("First run verify of: Pack 1", Tazu::INFO), 1);
    EXPECT_EQ (log.count ("First run verify of: Pack 9", Tazu::INFO), 1);
    EXPECT_EQ (manager->getProduct (1).status.load(), product::Instance::installed);
    EXPECT_EQ (manager->getProduct (3).status.load(), product::Instance::download);

    // The least possible sequence is a start, one progress message and an end. This is an ASSERT
    // because the indexing below relies on it.
    ASSERT_GE (actions.messages.size(), 3);
    EXPECT_EQ (actions.messages[0], "firstrun:start");
    EXPECT_EQ (actions.messages[actions.messages.size() - 1], "firstrun:end");
    for (int i = 1; i < actions.messages.size() - 1; ++i)
        EXPECT_TRUE (actions.messages[i].startsWith ("firstrun:status:")) << actions.messages[i];
    // The text after the prefix is the progress number. The last one before the end must have
    // moved above zero.
    const auto last = actions.messages[actions.messages.size() - 2].fromFirstOccurrenceOf ("firstrun:status:", false, false);
    EXPECT_GT (last.getDoubleValue(), 0.0);

    // Nothing outdated: no messages, still marked.
    FamilySettings::flushPendingSaves(); // no save in flight may bring the file back
    FamilySettings::fileFor ("welko").deleteFile();
    actions.messages.clear();
    restartManager();
    loadPacks();
    EXPECT_TRUE (FamilySettings::isDeepVerified ("welko"));
    EXPECT_EQ (actions.messages.size(), 0);
}

TEST_F (OperationsTest, AutomaticUpdatesWaitForTheStartUpTasksAndGoInNaturalOrder)
{
    loadPacks (product (5, "Pack 3"));
    for (const auto id : { 1, 2, 3, 4 })
        manager->getProduct (id).status = product::Instance::update;
    manager->getProduct (5).status = product::Instance::download;
    manager->getProduct (3).status = product::Instance::update;

    // A start-up task still pending: nothing yet.
    LogWatch log;
    // The task stays pending until its handle is passed to pendingTaskFinished below. As long as
    // one is open the trigger must not run, even when the scans are done.
    const auto load = manager->addPendingTask();
    manager->checkDeepVerified();
    // Waiting for the pool's work gives the next check its meaning: a trigger that was posted too
    // early would have arrived by now.
    afterTheGeneralPoolsWork();
    EXPECT_FALSE (log.contains ("Auto updating: "));

    // The last one finished: the trigger runs behind the general pool's work.
    {
        ActionWatch watch (*manager);
        manager->pendingTaskFinished (load);
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return log.contains ("Auto updating: "); }));
        // Four products are outdated, but Pack 2 is in development and Pack 3 is not outdated, so
        // three warnings are left: Pack 1, Pack 9 and Pack 10.
        EXPECT_EQ (log.lines (Tazu::WARN).size(), 3) << log.lines (Tazu::WARN).joinIntoString ("\n");
        EXPECT_EQ (log.count ("Auto updating: Pack 1", Tazu::WARN), 1);
        EXPECT_EQ (log.count ("Auto updating: Pack 9", Tazu::WARN), 1);
        EXPECT_EQ (log.count ("Auto updating: Pack 10", Tazu::WARN), 1);
        manager->cancelAll (false);
    }
    settle();

    // Directly: the queue holds them in natural order of their names.
    for (const auto id : { 1, 2, 3 })
        manager->getProduct (id).status = product::Instance::update;
    manager->runAutoUpdates();
    EXPECT_LT (manager->getQueuePosition (1), manager->getQueuePosition (3));
    EXPECT_LT (manager->getQueuePosition (3), manager->getQueuePosition (2)); // 9 before 10
    // A position of -1 means that the product is not in the queue.
    EXPECT_EQ (manager->getQueuePosition (4), -1); // in development
    EXPECT_EQ (manager->getQueuePosition (5), -1); // not outdated
    manager->cancelAll (false);
    settle();

    // With the option off the scans still run but the trigger never comes.
    manager->setAutoUpdate (false);
    // A second watch is needed because the first one already holds the update lines from above.
    LogWatch quiet;
    manager->checkDeepVerified();
    afterTheGeneralPoolsWork();
    EXPECT_FALSE (quiet.contains ("Auto updating: "));
}

TEST_F (OperationsTest, UninstallRemovesTheFilesAndTheFoldersThatBecameEmpty)
{
    loadPacks();
    const auto files = packFiles ("P1");
    setList (1, files);
    for (auto& f : files)
        install (f);
    manager->getProduct (1).status = product::Instance::installed;

    ActionWatch watch (*manager);
    // Cleared so that the error count below covers nothing but the uninstalling.
    recorder.events.clear();
    ASSERT_TRUE (manager->deleteProduct (1));
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getProduct (1).status.load() == product::Instance::download; }));
    pump (100);

    EXPECT_FALSE (library.getChildFile ("P1").exists());
    EXPECT_TRUE (library.isDirectory()); // the folder's own parent stays
    EXPECT_TRUE (watch.sawAction (1, product::Instance::uninstalling));
    EXPECT_EQ (manager->getProduct (1).action.load(), product::Instance::none);
    EXPECT_DOUBLE_EQ (manager->getProduct (1).progress.actionProgress.load(), 1.0);
    EXPECT_EQ (manager->getProduct (1).progress.completion.load(), 0.0);
    EXPECT_EQ (recorder.count ("error:"), 0);

    // Already gone: the same outcome; a user's file keeps its folder.
    for (auto& f : files)
        install (f);
    const auto userFile = library.getChildFile ("P1/Sub/My Notes.txt");
    userFile.replaceWithText ("mine");
    // One listed file is gone before the uninstalling starts. A missing file must not count as a
    // failed deletion.
    library.getChildFile ("P1/A.wks").deleteFile();
    // The first uninstalling left the status at download. Without another value here the wait
    // below would end before the second one had done anything.
    manager->getProduct (1).status = product::Instance::update;
    ASSERT_TRUE (manager->deleteProduct (1));
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getProduct (1).status.load() == product::Instance::download; }));
    // The user's file is in P1/Sub, so that folder and P1 above it stay, while the listed files
    // beside them are removed.
    EXPECT_TRUE (userFile.existsAsFile());
    EXPECT_FALSE (library.getChildFile ("P1/B.wav").exists());
    EXPECT_EQ (recorder.count ("error:"), 0);
}

TEST_F (OperationsTest, AFileThatCannotBeDeletedIsReportedAndTheProductVerifiedAgain)
{
    loadPacks();
    const auto files = packFiles ("P1");
    setList (1, files);

    struct Case
    {
        const char* what;
        std::function<bool()> block; // false: cannot be set up here
        std::function<void()> unblock;
        // Asked before unblock, because the first case reads its answer from the object that
        // unblock destroys.
        std::function<int()> finalStatus; // what the fresh verification finds
    };
    const auto sub = library.getChildFile ("P1/Sub");
    const auto locked = library.getChildFile ("P1/B.wav");
    // The guards are created by block and released by unblock. They are declared outside the
    // table, which captures them by reference, so an early return from a failed ASSERT still
    // releases them.
    std::unique_ptr<TazuTest::ScopedUndeletableFolderFiles> subFiles;
    std::unique_ptr<TazuTest::ScopedUndeletable> undeletable;
    const Case cases[] = {
        { "a parent that is a file (Windows: read-only files)", [&]
          {
              subFiles = std::make_unique<TazuTest::ScopedUndeletableFolderFiles> (sub);
              return subFiles->active; },
          [&]
          { subFiles.reset(); },
          [&]
          { return subFiles != nullptr && subFiles->filesStay ? product::Instance::update : product::Instance::download; } },
        { "a file this user may not delete",
          [&]
          {
              undeletable = std::make_unique<TazuTest::ScopedUndeletable> (locked);
              return undeletable->active;
          },
          [&]
          { undeletable.reset(); },
          []
          { return product::Instance::update; } }, // the file is still there
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        library.getChildFile ("P1").deleteRecursively();
        for (auto& f : files)
            install (f);
        // Some systems or accounts cannot create the obstacle. The case then undoes what it began
        // and is skipped instead of failing.
        if (! c.block())
        {
            c.unblock();
            std::cout << "skipped: " << c.what << " cannot be set up here\n";
            continue;
        }

        manager->getProduct (1).status = product::Instance::installed;
        ActionWatch watch (*manager);
        recorder.events.clear();
        LogWatch log;
        ASSERT_TRUE (manager->deleteProduct (1));
        // Waits for the error and not for a status, because the status changes twice: first to
        // update, then to whatever the verification finds.
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return recorder.count ("error:") >= 1; }));
        EXPECT_EQ (recorder.count ("error:Unable to delete all files in \"Pack 1\""), 1);

        // Update at first, then the fresh verification tells the truth.
        EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                          { return log.contains ("Pack 1: Files missing: "); }));
        settle();
        // The order matters: the answer is taken while the obstacle is in place, as it was during
        // the verification, and the files are released afterwards.
        const auto finalStatus = c.finalStatus();
        c.unblock();
        EXPECT_EQ (manager->getProduct (1).status.load(), finalStatus);
        // The cast makes make_pair build a pair of two ints, the element type of the vector
        // searched.
        const auto update = std::find (watch.statuses.begin(), watch.statuses.end(), std::make_pair (1, (int) product::Instance::update));
        EXPECT_NE (update, watch.statuses.end()); // update first, then the verification's status
        EXPECT_EQ (watch.statuses.back().second, finalStatus);
    }
}

TEST_F (OperationsTest, TheDeleteListRemovesOnlyFilesInsideTheContentFolders)
{
    loadPacks();
    const auto outside = temp / "outside.txt";
    outside.replaceWithText ("not ours");
    const auto listed = library.getChildFile ("Old/Remove me.txt");
    listed.getParentDirectory().createDirectory();
    listed.replaceWithText ("old");
    const auto folder = library.getChildFile ("Old/Folder");
    folder.createDirectory();

    LogWatch log;
    // Of the six entries just the first is removed. The others climb out of the content folder,
    // have no placeholder, name a folder, name a missing file or use an unknown placeholder. A bad
    // entry must not keep the rest from being handled.
    manager->deleteFiles ({ "$welko$/Old/Remove me.txt", "$welko$/../../outside.txt", outside.getFullPathName(), "$welko$/Old/Folder", "$welko$/Old/Missing.txt", "$unknown$/x.txt" });
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! listed.exists(); }));
    // The awaited file is the first in the list, so the later entries get time to do harm before
    // their targets are checked.
    pump (100);

    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (log.contains ("Refusing listed path \"$welko$/../../outside.txt\"", Tazu::ERR));
    EXPECT_TRUE (log.contains ("Refusing listed path \"" + outside.getFullPathName() + "\": no placeholder", Tazu::ERR));
}

TEST_F (OperationsTest, AVerificationRemovesTemporaryFilesNobodyWroteToForAnHour)
{
    loadPacks();
    const std::vector<ListedFile> files { { "$welko$/Samples/Kick.wav", "kick", listedTime } };
    setList (1, files);
    const auto kick = install (files[0]);
    auto place = [&] (const juce::String& name, juce::int64 ageMs)
    {
        const auto f = kick.getSiblingFile (name);
        EXPECT_TRUE (f.replaceWithText ("left behind"));
        // The time is set after writing, since writing the text would make the file new again.
        EXPECT_TRUE (FileTimes::setModified (f, juce::Time::currentTimeMillis() - ageMs));
        return f;
    };
    // Two hours is past the limit of one hour, and the name contains that of the listed Kick.wav,
    // so this one has to go.
    const auto old = place (".Kick.wav.31.tazu-part", 2 * 60 * 60 * 1000);
    const auto fresh = place (".Kick.wav.32.tazu-part", 60 * 1000); // a running download may write it
    // Just as old, but it belongs to Snare.wav, which the product does not list, so it stays.
    const auto notOurs = place (".Snare.wav.33.tazu-part", 2 * 60 * 60 * 1000);

    verifyNow (1, false);
    EXPECT_FALSE (old.exists());
    EXPECT_TRUE (fresh.existsAsFile());
    EXPECT_TRUE (notOurs.existsAsFile());
    EXPECT_TRUE (kick.existsAsFile());
}

TEST_F (OperationsTest, CancelAllFromAPoolThreadRunsOnTheMessageThread)
{
    loadPacks();
    for (const auto id : { 1, 3 })
        manager->getProduct (id).status = product::Instance::update;
    manager->runAutoUpdates();
    ASSERT_EQ (manager->getQueueSize(), 2);

    std::thread worker ([&]
                        { manager->cancelAll (false); });
    // Nothing is pumped between the call and the join, so a queue still holding two items shows
    // that the work was posted. A cancelAll that waited for the message thread would hang here.
    worker.join();
    EXPECT_EQ (manager->getQueueSize(), 2); // nothing changed off the message thread
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getQueueSize() == 0; }));
    settle();
}

TEST (InstallerCommandLine, LabelsCommandLinesAndWindowsVersions)
{
    product::Info info;
    info.version = "2.4.1";
    // Digits at the end of the name are dropped, then a space and the version follow. "Welko 2"
    // becomes "Welko " and then "Welko  2.4.1" with two spaces, the 1 in "X1 Pro 10" stays because
    // it is not at the end, and "2024" leaves nothing before the space.
    for (const auto& [name, label] : std::vector<std::pair<juce::String, juce::String>> {
             { "Welko 2", "Welko  2.4.1" }, { "Welko", "Welko 2.4.1" }, { "X1 Pro 10", "X1 Pro  2.4.1" }, { "2024", " 2.4.1" } })
    {
        info.displayName = name;
        EXPECT_EQ (ProductManager::StartInstallerJob::labelOf (info), label) << name;
    }

    const juce::File installer ("/tmp/Program Files/Welko Setup.exe");
    const auto quoted = "\"" + installer.getFullPathName() + "\""; // the system's spelling of the path
    // Silent mode puts its switches between the quoted path and the extra arguments, and the
    // quotes within those arguments are passed on unchanged.
    EXPECT_EQ (buildInstallerCommandLine (installer, true, "/DIR=\"C:\\VST\""), quoted + " /verysilent /sp- /DIR=\"C:\\VST\"");
    EXPECT_EQ (buildInstallerCommandLine (installer, false, {}), quoted);

    using OS = juce::SystemStats;
    // Systems that are not Windows, or not recognised, get "12", the highest text in the table, so
    // that a minimum version of up to 12 does not rule them out.
    const std::pair<OS::OperatingSystemType, const char*> texts[] = { { OS::Win2000, "5.0" }, { OS::WinXP, "5.1" }, { OS::WinVista, "6" }, { OS::Windows7, "7" }, { OS::Windows8_0, "8.0" }, { OS::Windows8_1, "8.1" }, { OS::Windows10, "10" }, { OS::Windows11, "11" }, { OS::Linux, "12" }, { OS::UnknownOS, "12" } };
    for (const auto& [type, text] : texts)
        EXPECT_EQ (windowsVersionText (type), text);

    setWindowsVersionTextForTesting ([]
                                     { return juce::String ("11"); });
    EXPECT_TRUE (isOSVersionSupported ("10"));
    EXPECT_TRUE (isOSVersionSupported ("11"));
    // An empty requirement means no minimum.
    EXPECT_TRUE (isOSVersionSupported (""));
    EXPECT_FALSE (isOSVersionSupported ("12"));
    setWindowsVersionTextForTesting ([]
                                     { return juce::String ("12"); });
    EXPECT_TRUE (isOSVersionSupported ("12"));
    // Compared as plain text "8.1" would be greater than "12", so this holds only if versions are
    // compared as numbers.
    EXPECT_TRUE (isOSVersionSupported ("8.1"));
    // This test has no fixture whose TearDown would clear the override, so it does so itself.
    setWindowsVersionTextForTesting ({});
}

TEST_F (OperationsTest, AMissingInstallerCountsAsAFailedInstallation)
{
    loadPacks();
    const auto missing = juce::File (manager->getPlaceholders().at ("$tmp$")).getChildFile ("Gone Setup.exe");
    LogWatch log;
    manager->startInstaller (missing.getFullPathName(), 1);
    // The finished message is sent after a failure too. Whether the installation worked is told by
    // the log and the error event below.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return actions.messages.contains ("install:finished"); }));
    settle();
    EXPECT_EQ (log.count ("Installer is missing: " + missing.getFullPathName(), Tazu::ERR), 1);
    EXPECT_EQ (recorder.count ("error:Pack  0.0.0 failed to install."), 1); // "Pack 1" without its digit
    // Index 0 also shows that loading the packs sent no message of its own, as nothing was
    // outdated then.
    EXPECT_EQ (actions.messages.indexOf ("install:start:Pack  0.0.0"), 0);
}

TEST_F (OperationsTest, UninstallingAPluginDeletesItsPluginFiles)
{
    loadWelko (product (7, "Synth", R"("CATEGORY":"main","VERSION":"1.0.0","HAS_VST2":true,"PLUGIN_FILES":"Synth")"),
               product (1, "Pack 1"));
    settle();
    const auto vst2 = temp / "VST Plugins";
    vst2.createDirectory();
    manager->setVst2Folder (vst2.getFullPathName());
    const auto dll = vst2.getChildFile ("Synth.dll");
    ASSERT_TRUE (dll.replaceWithText ("plug-in"));
    // The list names just the installer, not the plug-in. Synth.dll can therefore be found solely
    // through the product's plug-in name, its VST2 flag and the folder set above.
    setList (7, { { "$tmp$/Synth Setup.exe", "installer bytes", 0 } });
    std::vector<juce::StringArray> elevatedDeletes;
    // Stands in for the elevated process: it notes the requested deletions and then carries them
    // out with the rights of the test, so that the file really disappears without a prompt.
    manager->setElevatedRunnerForTesting ([&] (ElevatedFileOperations& batch)
                                          {
                                              elevatedDeletes.push_back (batch.deletes);
                                              juce::StringArray d, c;
                                              juce::Array<ElevatedFileOperations::PathPair> copies, moves;
                                              batch.tryUnelevated (d, c, copies, moves); });

    manager->getProduct (7).status = product::Instance::installed;
    ASSERT_TRUE (manager->deleteProduct (7));
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getProduct (7).status.load() == product::Instance::download; }));
    EXPECT_FALSE (dll.exists());
    // One batch is expected for the whole product. The ASSERT protects the index on the next line.
    ASSERT_EQ (elevatedDeletes.size(), 1u);
    EXPECT_TRUE (elevatedDeletes[0].contains (dll.getFullPathName()));
    EXPECT_EQ (recorder.count ("error:"), 0);
}

TEST_F (OperationsTest, AQueuedVerificationRemovedBeforeItRanStillLeavesTheQueue)
{
    loadPacks();
    setList (1, packFiles ("P1"));

    // A scan waiting for the message thread holds the general pool while nothing is pumped.
    ASSERT_TRUE (manager->queueFirstRun ("welko", false));
    // From here to the wait below nothing may pump messages, or the scan would release the pool
    // and the verification could start before it is cancelled.
    manager->verifyProduct (1, true, false);
    EXPECT_EQ (manager->getQueueSize(), 1);
    EXPECT_TRUE (manager->isQueuedForVerify (1));
    EXPECT_EQ (manager->getProduct (1).action.load(), product::Instance::queued);

    LogWatch log;
    manager->cancel (1, false);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getQueueSize() == 0; }));
    settle();
    EXPECT_EQ (manager->getProduct (1).action.load(), product::Instance::none);
    // A verification that had run would have found no files of P1 and set download, so unknown
    // shows that it was taken out beforehand.
    EXPECT_EQ (manager->getProduct (1).status.load(), product::Instance::unknown); // it never ran
    EXPECT_FALSE (log.contains ("Pack 1: Files missing"));
}
