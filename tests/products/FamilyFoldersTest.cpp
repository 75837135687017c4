/*
 * Checks how a ProductManager chooses, stores, creates and probes the library and user folders of
 * product families. registerFamily or handleCatalogueReply gives a family its folders,
 * FamilySettings keeps them as text, and creating or verifying them asks a write probe whose
 * answers are remembered until a folder changes. The ManagerTest cases share the fixture's
 * manager, event recorder and pretend drives, so events and probe lists are cleared just before
 * the call that is measured. The settings observer and the write probe are set through static
 * functions, so a test that sets one has to take it off again.
 */
#include "ManagerFixture.h"

#include <ContentDrives.h>
#include <SystemProbes.h>
#include <TestSystem.h>
#include <platform/KnownFolders.h>

#include <thread>

namespace
{
// The manager's log lines put a folder's path in double quotes.
juce::String quoted (const juce::File& f)
{
    return "\"" + f.getFullPathName() + "\"";
}
} // namespace

TEST_F (ManagerTest, FirstFamilyGoesToTheLargestDriveAndTheNextOneBesideIt)
{
    LogWatch log;
    manager->registerFamily ("WELKO", true);

    // The user folder takes the family name in lower case, while the library folder below keeps
    // the name as registered.
    const auto userFolder = userRoot.getChildFile ("welko");
    EXPECT_TRUE (userFolder.isDirectory());
    EXPECT_EQ (FamilySettings::getUserFolderText ("WELKO"), userFolder.getFullPathName());

    const auto library = driveD.getChildFile ("Tazu/WELKO library");
    EXPECT_EQ (FamilySettings::getLibraryFolderText ("WELKO"), library.getFullPathName());
    // Families are looked up ignoring case: registered as WELKO, found as welko and as Welko.
    EXPECT_EQ (manager->getFamilyFolder ("welko"), library.getFullPathName());
    EXPECT_EQ (manager->getFamilyFolder ("Welko"), library.getFullPathName());
    // Registering picks and stores the library path without making the folder, so the log says
    // that it does not exist yet. That is expected for a new family and must not be reported as
    // missing access.
    EXPECT_EQ (log.count ("Family: WELKO @ " + quoted (library) + " : does not exist yet", Tazu::INFO), 1);
    EXPECT_FALSE (log.contains ("no access at all"));
    EXPECT_EQ (recorder.count ("family:WELKO"), 1);
    EXPECT_EQ (recorder.count ("folders"), 1);
    EXPECT_EQ (manager->getFamilyFolder ("miravel"), "");

    // The first library is put on the disk before the second family arrives, whose folder must
    // then land next to it.
    library.createDirectory();
    manager->registerFamily ("FARNHOLT", true);
    const auto second = driveD.getChildFile ("Tazu/FARNHOLT library");
    EXPECT_EQ (manager->getFamilyFolder ("farnholt"), second.getFullPathName());

    // Families stay sorted ignoring case.
    manager->registerFamily ("alpha", true);
    // alpha is registered last but comes first. A comparison that respects case would put it
    // behind the upper-case names.
    EXPECT_EQ (manager->getFamilies(), (std::vector<juce::String> { "alpha", "FARNHOLT", "WELKO" }));
}

TEST_F (ManagerTest, ACatalogueOfNewFamiliesSavesEachSettingsFileOnceWithBothFolders)
{
    // A first start with many families: on the message thread each family's file is saved
    // once, and the files of the families before it are not read again for every later one.
    // (The first-run scans save theirs on the general pool.)
    std::map<juce::String, int> reads, saves;
    // Kept as a lambda because the observer is set twice, once for each start.
    const auto watch = [&]
    {
        FamilySettings::setObserverForTesting ([&] (const juce::String& family, FamilySettings::Access access)
                                               {
                                                   // Counting on the message thread alone leaves out
                                                   // the saves of the scans. It also means that the two
                                                   // maps are touched by one thread only and need no
                                                   // lock.
                                                   if (juce::MessageManager::getInstance()->isThisTheMessageThread())
                                                       ++(access == FamilySettings::Access::read ? reads : saves)[family.toLowerCase()]; });
    };
    watch();
    juce::StringArray names, familyNames, categories, data;
    for (int i = 0; i < 30; ++i)
    {
        // Two digits for each number keep the names in numeric order, so fam00 is the first family
        // and fam29 the last.
        const auto family = "fam" + juce::String (i).paddedLeft ('0', 2);
        names.add ("\"" + family + "\"");
        familyNames.add ("\"" + family + "\":\"" + family + "\"");
        categories.add ("\"" + family + "\":[\"exp\"]");
        // Ids start at 1, since 0 is what a product without a readable id gets.
        data.add ("\"" + family + "\":{\"exp\":[{\"PRODUCT_ID\":" + juce::String (i + 1) + ",\"FAMILY\":\"" + family + "\"}]}");
    }
    const auto reply = "{\"families\":[" + names.joinIntoString (",") + "],\"familyNames\":{" + familyNames.joinIntoString (",") + "},\"categories\":{" + categories.joinIntoString (",")
                       + "},\"data\":{" + data.joinIntoString (",") + "}}";
    manager->handleCatalogueReply (reply);
    // Taken off before the checks, because the getters below may read the settings again and would
    // change the counts. The observer also refers to local variables and must not outlive them.
    FamilySettings::setObserverForTesting ({});

    ASSERT_EQ (manager->getFamilies().size(), 30u);
    const auto firstLibrary = driveD.getChildFile ("Tazu/fam00 library");
    for (int i = 0; i < 30; ++i)
    {
        const auto family = "fam" + juce::String (i).paddedLeft ('0', 2);
        SCOPED_TRACE (family);
        // Both folder texts have to arrive in a single save; storing the user folder and the
        // library folder separately would count 2.
        EXPECT_EQ (saves[family], 1);
        // No more reads of the first family's file than of the last one's.
        EXPECT_EQ (reads[family], reads["fam29"]);
        EXPECT_EQ (FamilySettings::getUserFolderText (family), userRoot.getChildFile (family).getFullPathName());
        // The first goes to the largest drive, the others beside it.
        const auto library = firstLibrary.getSiblingFile (family + " library");
        EXPECT_EQ (FamilySettings::getLibraryFolderText (family), library.getFullPathName());
        EXPECT_EQ (manager->getFamilyFolder (family), library.getFullPathName());
        // Unlike registerFamily alone, handling a whole reply also makes the library folders.
        EXPECT_TRUE (library.isDirectory());
    }

    // A second start reads them and writes nothing.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      {
                                          // The first-run scans save settings as well. One that is
                                          // still running at the restart could leave the second
                                          // start with something to write.
                                          for (const auto& family : manager->getFamilies())
                                              if (manager->hasFirstRunJob (family))
                                                  return false;
                                          return true; }));
    restartManager();
    // The lookups with [] in the loop above have put entries in both maps, so without clearing
    // them saves.empty() could not hold.
    reads.clear();
    saves.clear();
    watch();
    manager->handleCatalogueReply (reply);
    FamilySettings::setObserverForTesting ({});
    EXPECT_TRUE (saves.empty());
    EXPECT_EQ (manager->getFamilyFolder ("fam29"), firstLibrary.getSiblingFile ("fam29 library").getFullPathName());
}

TEST_F (ManagerTest, StoredLegacyContentPathIsAdopted)
{
    const auto legacy = temp / "Old Welko Content";
    legacy.createDirectory();
    // The stored path must be in place before the family is registered, since that is when it is
    // looked up. It is written under Welko and found for a family registered as welko.
    ASSERT_TRUE (writeRegistryString ("Tazu", "Welko", "ContentPath", legacy.getFullPathName().toStdString()));

    LogWatch log;
    manager->registerFamily ("welko", true);
    EXPECT_EQ (FamilySettings::getLibraryFolderText ("welko"), legacy.getFullPathName());
    EXPECT_EQ (manager->getFamilyFolder ("welko"), legacy.getFullPathName());
    // The folder already exists, so its state is logged as normal rather than as not existing yet.
    EXPECT_EQ (log.count ("Family: welko @ " + quoted (legacy) + " : normal", Tazu::INFO), 1);
    EXPECT_EQ (recorder.count ("folders"), 0); // no default had to be chosen
}

TEST_F (ManagerTest, StoredLibraryFolderWinsAndUserFolderCaseIsKept)
{
    const auto library = temp / "My Library";
    // This folder is not created on the disk; the stored text alone is enough to win over a
    // default.
    FamilySettings::setLibraryFolder ("welko", library.getFullPathName());
    // The default would end in "welko". The stored path differs from it only in case, and the test
    // makes sure that it is not rewritten to the default spelling.
    const auto differentCase = userRoot.getFullPathName() + "/WELKO";
    FamilySettings::setUserFolder ("welko", differentCase);

    manager->registerFamily ("Welko", true);
    EXPECT_EQ (manager->getFamilyFolder ("welko"), library.getFullPathName());
    EXPECT_EQ (FamilySettings::getUserFolderText ("welko"), differentCase);
}

TEST_F (ManagerTest, FamilyWithoutContent)
{
    LogWatch log;
    manager->registerFamily ("Miravel", false);
    EXPECT_EQ (log.count ("Family: Miravel has no content folder", Tazu::INFO), 1);
    // Only the library folder is left out for such a family; its user folder is made as usual.
    EXPECT_TRUE (userRoot.getChildFile ("miravel").isDirectory());
    EXPECT_EQ (manager->getFamilyFolder ("miravel"), "");
    EXPECT_FALSE (manager->hasContentFolder ("MIRAVEL"));
    EXPECT_FALSE (manager->hasContentFolder ("miravel"));
    // Just a family registered without content answers false here; an unknown one is assumed to
    // have a folder. isContentFolderAvailable treats them the other way round: nothing is needed
    // for miravel, so it is available, while an unknown family is not. The two questions cannot
    // replace each other.
    EXPECT_TRUE (manager->hasContentFolder ("never registered"));
    EXPECT_TRUE (manager->isContentFolderAvailable ("miravel"));
    EXPECT_FALSE (manager->isContentFolderAvailable ("never registered"));
}

TEST_F (ManagerTest, EmptyUserContentRootCreatesNoFolderAtTheRoot)
{
    manager->setUserFolderRoot ({});
    LogWatch log;
    manager->registerFamily ("Welko", true);
    EXPECT_TRUE (log.contains ("user-content root is not set", Tazu::WARN));
    EXPECT_EQ (FamilySettings::getUserFolderText ("Welko"), "");
    // With an empty root, simply joining root and name would give this path at the top of the file
    // system.
    EXPECT_FALSE (juce::File ("/welko").exists());
}

TEST_F (ManagerTest, NoDriveGivesAnEmptyLibraryFolder)
{
    host.setContentDrives ({});
    manager->registerFamily ("Welko", true);
    EXPECT_EQ (manager->getFamilyFolder ("welko"), "");
    // An empty folder text is also the answer for a family that is not registered, so the drive
    // check has to name Welko as the one without a place.
    EXPECT_FALSE (manager->checkContentDrives().ok);
    EXPECT_EQ (manager->checkContentDrives().families, juce::StringArray ("Welko"));
}

TEST_F (ManagerTest, DeepVerifiedSurvivesAFailedSaveForThisRunOnly)
{
    EXPECT_FALSE (manager->isDeepVerified ("Welko"));
    manager->registerFamily ("Welko", true);
    // The new family's first-run scan (nothing to scan) has to end before the file changes.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! manager->hasFirstRunJob ("Welko"); }));

    const auto settingsFile = FamilySettings::fileFor ("Welko");
    FamilySettings::flushPendingSaves(); // the family's first save lands before the file is replaced
    settingsFile.deleteFile();
    settingsFile.createDirectory(); // the settings file cannot be written

    LogWatch log;
    manager->setDeepVerified ("Welko");
    // setDeepVerified may leave its save pending. Flushing makes the save fail now, so that the
    // log line is there to count.
    FamilySettings::flushPendingSaves();
    EXPECT_EQ (log.count ("Failed to save: " + settingsFile.getFullPathName(), Tazu::ERR), 1);
    // The running manager keeps the flag in memory although the file does not have it. After the
    // restart below only the file counts, and the flag is gone.
    EXPECT_TRUE (manager->isDeepVerified ("Welko"));

    restartManager();
    EXPECT_FALSE (manager->isDeepVerified ("Welko"));

    // The folder in the file's place goes away, so that the next save can work. No flush comes
    // before the second restart; the new manager has to find the flag all the same.
    settingsFile.deleteRecursively();
    manager->setDeepVerified ("Welko");
    restartManager();
    EXPECT_TRUE (manager->isDeepVerified ("Welko"));
}

TEST_F (ManagerTest, ConcurrentWritersOfOneFamilyFileKeepEachOthersKeys)
{
    std::vector<std::thread> writers;
    // Thread 0 sets the flag and threads 1 to 3 write install records for /vst1 to /vst3, 25 times
    // each, all for the same family.
    for (int i = 0; i < 4; ++i)
        writers.emplace_back ([i]
                              {
                                  for (int n = 0; n < 25; ++n)
                                  {
                                      if (i == 0)
                                          FamilySettings::setDeepVerified ("welko");
                                      else
                                          FamilySettings::setInstallRecord ("welko", "/vst" + juce::String (i), "1." + std::to_string (n));
                                  } });
    // Written before the joins, so that this thread is a fifth writer while the others run. If a
    // change were not read, made and saved as one step, a writer could put back an older state and
    // lose this key.
    FamilySettings::setLibraryFolder ("welko", "/lib");
    // The threads have to be joined before the checks, and before the vector goes: destroying a
    // thread that can still be joined ends the program.
    for (auto& w : writers)
        w.join();

    EXPECT_TRUE (FamilySettings::isDeepVerified ("welko"));
    EXPECT_EQ (FamilySettings::getLibraryFolderText ("welko"), "/lib");
}

TEST_F (ManagerTest, WriteProbeMakesNoFolderAndRunsOncePerFolder)
{
    const auto library = temp / "lib";
    // Two of the sub-folders exist and two do not. The probe must leave both kinds as they are:
    // the missing ones are not made, the others stay.
    library.getChildFile ("Presets").createDirectory();
    library.getChildFile ("NKS").createDirectory();
    EXPECT_TRUE (ProductManager::hasWriteAccess (library));
    EXPECT_FALSE (library.getChildFile ("Skins").exists());
    EXPECT_FALSE (library.getChildFile ("Samples").exists());
    EXPECT_TRUE (library.getChildFile ("Presets").isDirectory());
    EXPECT_TRUE (library.getChildFile ("NKS").isDirectory());

    // Asked again, the answer is remembered: nothing is written in the folders. Their times
    // stay as the first probe left them (where a folder's creation time is read from its
    // modification time, as under Wine, setting one would make it another folder); once the
    // clock has moved past them, a probe would move them on.
    const juce::File probedFolders[] = { library, library.getChildFile ("Presets") };
    // Taken after the first probe, since that one may change the times itself by writing in the
    // folders.
    const juce::Time firstProbed[] = { probedFolders[0].getLastModificationTime(), probedFolders[1].getLastModificationTime() };
    const auto clock = temp / "clock";
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return clock.replaceWithText ("tick") && clock.getLastModificationTime() > juce::jmax (firstProbed[0], firstProbed[1]); }));
    EXPECT_TRUE (ProductManager::hasWriteAccess (library));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (probedFolders[i].getLastModificationTime(), firstProbed[i]) << probedFolders[i].getFullPathName();

    // A file where a sub-folder belongs takes away the access of the whole library, even though
    // the library folder itself can be written. The file must survive the question.
    library.getChildFile ("Samples").replaceWithText ("not a folder");
    EXPECT_FALSE (ProductManager::hasWriteAccess (library));
    EXPECT_TRUE (library.getChildFile ("Samples").existsAsFile());
    EXPECT_FALSE (ProductManager::hasWriteAccess (temp / "missing"));
}

TEST_F (ManagerTest, WriteProbeRunsAgainOnlyAfterAChangeOrAFailedWrite)
{
    juce::StringArray probed;
    ProductManager::setWriteProbeForTesting ([&] (const juce::File& f)
                                             {
                                                 probed.add (f.getFileName());
                                                 return true; });
    const auto library = temp / "probed";
    library.getChildFile ("Presets").createDirectory();

    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool answer;
        // Folders that the probe must be asked about in this step, in order. An empty list means
        // that the remembered answer was used.
        juce::StringArray expected;
    };
    const auto presets = library.getChildFile ("Presets");
    // The steps build on each other and cannot be reordered: Skins, made in the third, is still
    // among the probed folders of the sixth. forgetWriteAccess plays the failed write; nothing
    // changes on the disk, yet all three folders are probed again.
    const std::vector<Step> steps {
        { "first question", [] {}, true, { "probed", "Presets" } },
        { "asked again", [] {}, true, {} },
        { "a sub-folder made", [&]
          { library.getChildFile ("Skins").createDirectory(); },
          true,
          { "probed", "Presets", "Skins" } },
        { "a sub-folder replaced by a file", [&]
          {
              // Only the library folder is probed here: the file in place of Presets settles the
              // answer before Skins is reached. The next step shows that a refusal is remembered
              // just like a permission.
              presets.deleteRecursively();
              presets.replaceWithText ("in the way"); },
          false,
          { "probed" } },
        { "asked again", [] {}, false, {} },
        { "the folder back", [&]
          {
              presets.deleteFile();
              presets.createDirectory(); },
          true,
          { "probed", "Presets", "Skins" } },
        { "a failed write", []
          { ProductManager::forgetWriteAccess(); },
          true,
          { "probed", "Presets", "Skins" } },
        { "nothing new", [] {}, true, {} },
    };
    for (const auto& step : steps)
    {
        probed.clear();
        step.change();
        EXPECT_EQ (ProductManager::hasWriteAccess (library), step.answer) << step.what;
        EXPECT_EQ (probed, step.expected) << step.what << ": " << probed.joinIntoString (", ");
    }
    ProductManager::setWriteProbeForTesting ({});
}

TEST_F (ManagerTest, AContentFolderMadeByTheCatalogueNeedsNoProbeButOneThatWasThereIsProbed)
{
    manager->registerFamily ("Welko", true);
    const juce::File welko (manager->getFamilyFolder ("welko"));
    // Welko's folder is made by the test itself, so for the manager it was there before and its
    // access is unknown.
    ASSERT_TRUE (welko.createDirectory());
    manager->registerFamily ("Farnholt", true);
    const juce::File farnholt (manager->getFamilyFolder ("farnholt"));
    ASSERT_FALSE (farnholt.exists());

    juce::StringArray probed;
    // Set after both families are registered, so that nothing asked during registration ends up in
    // the list.
    ProductManager::setWriteProbeForTesting ([&] (const juce::File& f)
                                             {
                                                 probed.add (f.getFullPathName());
                                                 return true; });
    EXPECT_TRUE (manager->createContentFolders());
    // Farnholt's folder is missing from the list although it exists afterwards: the manager made
    // it itself in this call and takes it as writable.
    EXPECT_EQ (probed, juce::StringArray (welko.getFullPathName()));
    EXPECT_TRUE (farnholt.isDirectory());
    EXPECT_TRUE (manager->isContentFolderAvailable ("farnholt"));

    // Once it changes, the made folder is probed like any other.
    probed.clear();
    // A new sub-folder changes the library folder, which ends the remembered answer. The probe
    // then covers the library and the new sub-folder.
    ASSERT_TRUE (farnholt.getChildFile ("Presets").createDirectory());
    EXPECT_TRUE (manager->isContentFolderAvailable ("farnholt"));
    EXPECT_EQ (probed, juce::StringArray (farnholt.getFullPathName(), farnholt.getChildFile ("Presets").getFullPathName()));
    ProductManager::setWriteProbeForTesting ({});
}

TEST_F (ManagerTest, VerifyingTheContentFoldersAsksTheRunsRememberedProbe)
{
    manager->registerFamily ("Welko", true);
    driveD.getChildFile ("Tazu/Welko library").createDirectory();
    manager->registerFamily ("Farnholt", true);
    const juce::File welko (manager->getFamilyFolder ("welko"));
    const juce::File farnholt (manager->getFamilyFolder ("farnholt"));

    juce::StringArray probed;
    // An empty file at first, so no folder is refused until the last step names one.
    juce::File refused;
    ProductManager::setWriteProbeForTesting ([&] (const juce::File& f)
                                             {
                                                 probed.add (f.getFullPathName());
                                                 return f != refused; });
    // Fills the remembered answers. The first step below expects an empty list because verifying
    // has to reuse what this call found out.
    ASSERT_TRUE (manager->createContentFolders());

    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool answer;
        juce::StringArray probedAgain;
    };
    const std::vector<Step> steps {
        { "the folders the catalogue probed", [] {}, true, {} },
        { "asked again", [] {}, true, {} },
        { "a folder removed and made again", [&]
          { ASSERT_TRUE (farnholt.deleteRecursively()); },
          true,
          { farnholt.getFullPathName() } },
        { "a folder the probe refuses once it changed", [&]
          {
              // The refusal alone would go unnoticed, since the earlier answer is remembered;
              // making Presets is what causes a new question. Presets is not in the expected list
              // because the refused library folder already settles the answer.
              refused = welko;
              welko.getChildFile ("Presets").createDirectory(); },
          false,
          { welko.getFullPathName() } },
    };
    EXPECT_TRUE (manager->verifyContentFolders()); // the base placeholders' first probes
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.change();
        probed.clear();
        LogWatch log;
        EXPECT_EQ (manager->verifyContentFolders(), step.answer);
        EXPECT_EQ (probed, step.probedAgain) << probed.joinIntoString (", ");
        // The same message is logged for a folder that is there but refused by the probe, so it is
        // expected exactly when the answer is false.
        EXPECT_EQ (log.count ("Content folder " + welko.getFullPathName() + " missing", Tazu::ERR), step.answer ? 0 : 1);
    }
    ProductManager::setWriteProbeForTesting ({});
}

TEST_F (ManagerTest, UnwritableContentFoldersShareOneElevatedBatch)
{
    manager->registerFamily ("Welko", true);
    driveD.getChildFile ("Tazu/Welko library").createDirectory();
    manager->registerFamily ("Farnholt", true);
    const juce::File welko (manager->getFamilyFolder ("welko"));
    const juce::File farnholt (manager->getFamilyFolder ("farnholt"));

    // All present and writable: nothing to elevate, nothing to tell.
    recorder.events.clear();
    EXPECT_TRUE (manager->createContentFolders());
    EXPECT_TRUE (elevatedBatches.empty());
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_TRUE (manager->verifyContentFolders());

    // A file named Samples makes the write check fail under any account. Taking away permissions
    // would not do so for an administrator or root.
    for (const auto& folder : { welko, farnholt })
        folder.getChildFile ("Samples").replaceWithText ("blocks the probe");

    LogWatch log;
    EXPECT_FALSE (manager->createContentFolders());
    // Two folders need help, but there is one batch and so one request for admin access. Its order
    // is that of the sorted families, Farnholt before Welko, not the order of registration.
    ASSERT_EQ (elevatedBatches.size(), 1u);
    EXPECT_EQ (elevatedBatches[0], juce::StringArray (farnholt.getFullPathName(), welko.getFullPathName()));
    EXPECT_EQ (log.count ("Requesting admin access to create " + welko.getFullPathName(), Tazu::WARN), 1);
    EXPECT_EQ (log.count ("Requesting admin access to create " + farnholt.getFullPathName(), Tazu::WARN), 1);
    // Two folders are concerned, yet listeners get one folder event and one error.
    EXPECT_EQ (recorder.count ("folders"), 1);
    EXPECT_EQ (recorder.count ("error:No write access to library folder: \n"), 1);
    // The file still blocks the folder after the batch, so the family remains unavailable.
    EXPECT_FALSE (manager->isContentFolderAvailable ("welko"));
}

TEST_F (ManagerTest, LibraryFolderOnAMissingDriveIsSkippedAndListed)
{
    const auto missing = juce::File (TazuTest::missingDriveRoot());
    ASSERT_FALSE (missing.exists());
    // Stored before the family is registered, so that this path is taken instead of a default on
    // one of the existing drives.
    FamilySettings::setLibraryFolder ("Welko", missing.getChildFile ("Welko library").getFullPathName());
    manager->registerFamily ("Welko", true);
    manager->registerFamily ("Farnholt", true);

    // A library on an absent drive does not count as a failure and asks for no admin access, since
    // no rights could create it. checkContentDrives is where the family is reported.
    EXPECT_TRUE (manager->createContentFolders());
    EXPECT_TRUE (elevatedBatches.empty());
    EXPECT_FALSE (missing.exists());

    const auto check = manager->checkContentDrives();
    EXPECT_FALSE (check.ok);
    EXPECT_EQ (check.families, juce::StringArray ("Welko"));
}

TEST_F (ManagerTest, SetLibraryFolderVerifiesTheFamilyAndTellsOnce)
{
    // The second product spells its family WELKO. It has to be found with the other two when the
    // library of Welko changes.
    manager->handleCatalogueReply (R"({"families":["welko"],"familyNames":{"welko":"Welko"},"categories":{"welko":["exp"]},
        "data":{"welko":{"exp":[{"PRODUCT_ID":1,"FAMILY":"welko"},{"PRODUCT_ID":2,"FAMILY":"WELKO"},{"PRODUCT_ID":3,"FAMILY":"welko"}]}}})");
    const auto target = driveC.getChildFile ("Moved Library");
    // Drops the events of the catalogue reply, so that the counts below belong to setLibraryFolder
    // alone.
    recorder.events.clear();

    manager->setLibraryFolder ("Welko", target, true);
    EXPECT_EQ (FamilySettings::getLibraryFolderText ("Welko"), target.getFullPathName());
    EXPECT_EQ (manager->getFamilyFolder ("welko"), target.getFullPathName());
    EXPECT_TRUE (target.isDirectory());
    // All three products are queued, including the one with the upper-case family. Without
    // ignoring case there would be two.
    EXPECT_EQ (manager->getQueueSize(), 3);
    EXPECT_EQ (recorder.count ("folders"), 1);
    // The new path also goes to the registry value from which StoredLegacyContentPathIsAdopted
    // takes a folder.
    EXPECT_EQ (juce::String (readRegistryString ("Tazu", "Welko", "ContentPath", "")), target.getFullPathName());
}

TEST_F (ManagerTest, MoveToAWritableFolderNeedsNoElevation)
{
    manager->registerFamily ("Welko", true);
    const auto target = temp / "New Place";
    target.createDirectory();
    recorder.events.clear();

    manager->moveContentFolder ("Welko", target);
    EXPECT_TRUE (elevatedBatches.empty());
    // Moving to a folder that is there and can be written tells listeners nothing about folders.
    EXPECT_EQ (recorder.count ("folders"), 0);

    const auto blocked = temp / "file-not-folder";
    // A plain file cannot serve as the folder, whatever the rights. The manager asks for admin
    // access once, still finds no folder afterwards and reports that.
    blocked.replaceWithText ("x");
    LogWatch log;
    manager->moveContentFolder ("Welko", blocked);
    EXPECT_EQ (log.count ("Requesting admin access to move content", Tazu::WARN), 1);
    // The list is not cleared between the two moves, so a size of 1 also confirms that the first
    // added nothing.
    ASSERT_EQ (elevatedBatches.size(), 1u);
    EXPECT_EQ (recorder.count ("error:Library folder not found: \n" + blocked.getFullPathName()), 1);
}

TEST_F (ManagerTest, FolderMeasurements)
{
    const auto folder = temp / "measure";
    folder.getChildFile ("a/b").createDirectory();
    folder.getChildFile ("a/one.bin").replaceWithText ("12345");
    folder.getChildFile ("a/b/.hidden").replaceWithText ("123");
    // Counts the files at all depths, the hidden one included, but not the folders a and a/b.
    EXPECT_EQ (ProductManager::getFileCount (folder), 2);
    // The files hold 5 + 3 = 8 bytes. The test asks for at least that, so a larger result is
    // accepted too.
    EXPECT_GE (ProductManager::getFolderSize (folder), 8);
    EXPECT_EQ (ProductManager::getFolderSize (temp / "none"), 0);
    EXPECT_EQ (ProductManager::getFileCount (temp / "none"), 0);
}

TEST_F (ManagerTest, MountedDrivesAndCandidateOrder)
{
    // a/b is not made here; what counts is that the path lies below a mounted drive. The drive's
    // own root counts as well.
    EXPECT_TRUE (manager->isOnMountedDrive (driveC.getChildFile ("a/b")));
    EXPECT_TRUE (manager->isOnMountedDrive (driveD));
    EXPECT_FALSE (manager->isOnMountedDrive (temp / "elsewhere"));
    EXPECT_FALSE (manager->isOnMountedDrive (juce::File()));

    const auto candidates = manager->getLibraryCandidateRoots();
    ASSERT_EQ (candidates.size(), 2u);
    // Each candidate is the Tazu folder on a drive, paired with a size. The drive with 500 *
    // gigabyte comes first, which is why new families land on driveD in the tests above.
    EXPECT_EQ (candidates[0].first, driveD.getChildFile ("Tazu"));
    EXPECT_EQ (candidates[0].second, 500 * gigabyte);
    EXPECT_EQ (candidates[1].first, driveC.getChildFile ("Tazu"));
}

TEST (ContentDrivesTest, TheHomeOnADriveHoldsTheLibrariesEvenWhenTheRootIsWritable)
{
    const auto home = Tazu::KnownFolders::home();
    const auto holder = home.getParentDirectory();
    // The first check means something only if the folder above the home can be written. Otherwise
    // the home might be chosen merely because the root is refused.
    ASSERT_TRUE (holder.hasWriteAccess());

    // A writable root that holds the home: the home, not the root every user shares.
    EXPECT_EQ (ContentDrives::libraryBase ({ holder, 0 }), home);

    // A drive that does not hold the home keeps its root.
    const auto other = home.getChildFile ("other-drive");
    // This folder lies inside the home, the reverse of the case above, so it does not hold the
    // home and is used as it is.
    ASSERT_TRUE (other.createDirectory());
    EXPECT_EQ (ContentDrives::libraryBase ({ other, 0 }), other);
    // This test runs without the fixture and works in the home folder, so it has to remove its own
    // folder.
    other.deleteRecursively();
}
