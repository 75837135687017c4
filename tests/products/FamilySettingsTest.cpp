/*
 * Checks that per-family settings answer a getter as soon as a setter returns, while the file is
 * written later on another thread. The first test holds the writer through an observer to look at
 * the state in between, the second puts a file where a folder is needed so that saving fails, and
 * the third ends a child process with saves still queued. The calls go to static FamilySettings
 * functions, so flushPendingSaves() has to come before anything that depends on the files or on
 * the writer having finished.
 */
#include "ManagerFixture.h"

#include <ProductLog.h>

#include <cstdlib>
#include <mutex>

namespace
{
// One write as the observer saw it, noted on the thread that makes the write.
struct SeenWrite
{
    juce::String family;
    bool onMessageThread = false;
};
} // namespace

TEST_F (ManagerTest, FamilySettingsAreReadableAtOnceAndWrittenInTheOrderMadeOffTheMessageThread)
{
    // The writer is held at its first write, so every later save waits in the queue.
    juce::WaitableEvent release (true);
    std::mutex seenLock;
    std::vector<SeenWrite> seen;
    FamilySettings::setObserverForTesting ([&] (const juce::String& family, FamilySettings::Access access)
                                           {
                                               // Other kinds of access return at once: waiting on
                                               // them would hold up whichever thread made them.
                                               if (access != FamilySettings::Access::write)
                                                   return;
                                               {
                                                   // The lock covers the push only and is released
                                                   // before the wait, so nobody is blocked on it while
                                                   // the writer is held.
                                                   const std::lock_guard<std::mutex> lock (seenLock);
                                                   seen.push_back ({ family, juce::MessageManager::existsAndIsCurrentThread() });
                                               }
                                               // The event is manual-reset, so the single signal()
                                               // below lets this write and the later ones through.
                                               // The limit of 30 seconds keeps a failing test from
                                               // hanging for good.
                                               release.wait (30000); });

    FamilySettings::setUserFolder ("Welko", "/user/one");
    FamilySettings::setLibraryFolder ("Farnholt", "/farnholt/library");
    FamilySettings::setLibraryFolder ("Welko", "/welko/library");
    FamilySettings::setUserFolder ("Welko", "/user/two");

    // Lookups ignore case: "welko" and "WELKO" both find what was set for "Welko". The answers
    // include saves that are still queued.
    EXPECT_EQ (FamilySettings::getUserFolderText ("welko"), "/user/two");
    EXPECT_EQ (FamilySettings::getLibraryFolderText ("WELKO"), "/welko/library");
    EXPECT_EQ (FamilySettings::getLibraryFolderText ("Farnholt"), "/farnholt/library");
    EXPECT_FALSE (FamilySettings::fileFor ("Farnholt").exists()); // still waiting behind Welko's first

    release.signal();
    // The signal has to come first, or the flush would wait for a writer that is itself held. The
    // observer goes last because it refers to locals of this test.
    FamilySettings::flushPendingSaves();
    FamilySettings::setObserverForTesting ({});

    std::vector<juce::String> order;
    for (const auto& write : seen)
    {
        order.push_back (write.family);
        EXPECT_FALSE (write.onMessageThread) << write.family;
    }
    // Four saves give four writes: the three for Welko are not merged, and Farnholt keeps its
    // place between them. The family is reported in lower case.
    EXPECT_EQ (order, (std::vector<juce::String> { "welko", "farnholt", "welko", "welko" }));

    // The two folders share one file, so a write of one must keep the other.
    const Tazu::JsonFile welko (FamilySettings::fileFor ("Welko"));
    EXPECT_EQ (welko.getString ("/user_folder", {}), "/user/two");
    EXPECT_EQ (welko.getString ("/library_folder", {}), "/welko/library");
    const Tazu::JsonFile farnholt (FamilySettings::fileFor ("Farnholt"));
    EXPECT_EQ (farnholt.getString ("/library_folder", {}), "/farnholt/library");
}

TEST_F (ManagerTest, AFamilySettingsSaveThatCannotBeWrittenIsLoggedAndReportedToTheOneWhoWaits)
{
    // A file where the family's folder should be: its settings cannot be written.
    const auto blocked = FamilySettings::fileFor ("Welko").getParentDirectory();
    blocked.getParentDirectory().createDirectory();
    ASSERT_TRUE (blocked.replaceWithText ("not a folder"));
    // The whole log line, since LogWatch::count compares complete lines.
    const auto failure = "Failed to save: " + FamilySettings::fileFor ("Welko").getFullPathName();

    struct Case
    {
        const char* what;
        std::function<bool()> save; // true when the caller was told it failed
    };
    // setUserFolder only queues and has no result to pass on, hence the fixed false.
    // setInstallRecord reports success, which is negated here.
    const std::vector<Case> cases {
        { "a queued folder", []
          { FamilySettings::setUserFolder ("Welko", "/user"); return false; } },
        { "the install record", []
          { return ! FamilySettings::setInstallRecord ("Welko", "/vst", "1.2"); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LogWatch log;
        const auto told = c.save();
        // The queued save fails only once the writer gets to it, so the log is counted after the
        // flush.
        FamilySettings::flushPendingSaves();
        EXPECT_EQ (log.count (failure, productlog::error), 1) << log.allText();
        EXPECT_EQ (told, juce::String (c.what) == "the install record");
        EXPECT_EQ (blocked.loadFileAsString(), "not a folder");
        // After the failed write the getter no longer gives "/user", although the setter had
        // accepted it.
        EXPECT_EQ (FamilySettings::getUserFolderText ("Welko"), ""); // nothing pretends it was kept
    }

    // Written once it can be.
    ASSERT_TRUE (blocked.deleteFile());
    EXPECT_TRUE (FamilySettings::setInstallRecord ("Welko", "/vst", "1.3"));
    EXPECT_EQ (Tazu::JsonFile (FamilySettings::fileFor ("Welko")).getStdString ("/version", ""), "1.3");
}

// std::exit still runs exit handlers and static destructors, so queued saves can be written at
// that stage.
TEST_F (ManagerTest, FamilySettingsSavedJustBeforeTheProcessEndsAreOnDisk)
{
    manager.reset();
    const auto file = FamilySettings::fileFor ("Welko");
    // The child makes its saves and ends at once, with nothing flushing them on the way.
    EXPECT_EXIT (
        {
            for (int i = 0; i < 20; ++i)
                FamilySettings::setUserFolder ("Welko", "/user/" + juce::String (i));
            FamilySettings::setLibraryFolder ("Welko", "/library");
            std::exit (0);
        },
        ::testing::ExitedWithCode (0),
        "");

    // EXPECT_EXIT has waited for the child by now, so the parent reads finished files. The loop
    // ends at i = 19, which makes "/user/19" the last of the twenty values.
    const Tazu::JsonFile settings (file);
    EXPECT_EQ (settings.getString ("/user_folder", {}), juce::String ("/user/19"));
    EXPECT_EQ (settings.getString ("/library_folder", {}), juce::String ("/library"));
}
