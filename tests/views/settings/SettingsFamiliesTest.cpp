/*
 * Drives the settings page that lists each family's content folder, from its layout to the moving
 * of files. A typical test adds families to the manager, builds the page with makePage(), finds a
 * row with row() and calls its click method. The dialogs and choosers this opens are collected by
 * the fixture, and the test answers them itself, then checks the manager's folder and the files on
 * disk. Moves finish later, so waitForMoveEnd() comes between the answer and those checks. Two
 * groups skip the page and test LibraryFolderChecks, which holds the naming and refusal rules.
 */
#include "SettingsFixture.h"

#include "products/LibraryFolderChecks.h"
#include "views/settings/GUI_SettingsFamilies.h"

#include <AppTestSupport.h>
#include <GlobalNotifications.h>
#include <SystemProbes.h>

namespace
{
using Family = GUI_SettingsFamilies::GUI_Family;

// A failed ASSERT returns from this helper only: the test is marked as failed but carries on after
// the call.
void writeFile (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text));
}

/** A folder on another volume than the sandbox, when the machine has one. */
juce::File otherVolumeFolder()
{
    // On Linux this is usually a file system in memory, and so a volume of its own.
    const juce::File shm ("/dev/shm");
    if (! shm.isDirectory() || Tazu::Drives::areOnSameVolume (shm, TazuTest::sandboxHome()))
        return {};
    // Picks a name not yet in use, so leftovers of an earlier run do not get in the way. If the
    // folder can not be created the result is an empty File, which the callers take as a reason to
    // skip.
    const auto folder = shm.getNonexistentChildFile ("tazu-settings-test", {}, false);
    return folder.createDirectory() ? folder : juce::File();
}

class SettingsFamiliesTest : public SettingsTest
{
protected:
    // The page holds references to the controller and the manager, so it is destroyed before the
    // base class takes its turn. The folder on the other volume lies outside the sandbox and is
    // deleted here.
    void TearDown() override
    {
        page.reset();
        // Empty in tests that never asked for another volume or did not get one.
        if (otherVolume != juce::File())
            otherVolume.deleteRecursively();
        SettingsTest::TearDown();
    }

    GUI_SettingsFamilies& makePage()
    {
        page = std::make_unique<GUI_SettingsFamilies> (*controller, *manager);
        // Only the width is given. The height is worked out by the page from its rows and bars.
        page->setSize (650, 0);
        page->rebuild();
        return *page;
    }

    // Throws when no row has that family, which gtest reports as a failure of the running test, so
    // callers can use the result without a check.
    Family& row (const juce::String& family)
    {
        for (auto* r : page->getFamilyRows())
            if (r->family == family)
                return *r;
        throw std::runtime_error ("no row");
    }

    /** Waits until the manager's content move has ended. */
    bool waitForMoveEnd()
    {
        struct EndListener : ProductManager::Listener
        {
            // Only an end reported after this point is seen. The wait therefore has to start right
            // after the step that begins the move, with no pumping in between.
            explicit EndListener (ProductManager& m) : manager (m) { manager.addListener (this); }
            ~EndListener() override { manager.removeListener (this); }
            // Any task's end counts, and once set the flag stays set, whatever state is reported
            // later.
            void taskStateChanged (Task, State state, float) override { ended = ended || state == State::finished; }

            ProductManager& manager;
            bool ended = false;
        } listener { *manager };
        // Messages are pumped while waiting so that the manager's reports can arrive. The listener
        // is removed in its destructor, also when the time runs out.
        return TazuTest::pumpUntil ([&]
                                    { return listener.ended; },
                                    10000);
    }

    juce::File koraLibrary() const { return driveC.getChildFile ("Tazu/KORA library"); }

    std::unique_ptr<GUI_SettingsFamilies> page;
    juce::File otherVolume;
};

TEST_F (SettingsFamiliesTest, RowsForFamiliesWithContentAndOneBarPerVolume)
{
    // Bars are grouped by the real identity of the volume, which two folders on one disk can not
    // imitate.
    otherVolume = otherVolumeFolder();
    if (otherVolume == juce::File())
        GTEST_SKIP() << "needs a second volume (/dev/shm)";

    // BRAVO is added before ARDEN to show that the rows are sorted by name and not by order of
    // adding.
    addFamily ("BRAVO", driveC.getChildFile ("Tazu/BRAVO library"));
    addFamily ("ARDEN", driveD.getChildFile ("Tazu/ARDEN library"));
    addFamily ("KORA", otherVolume.getChildFile ("KORA library"));
    // Registered but without content, so it must not get a row; the count below stays at 3.
    manager->registerFamily ("NOCONTENT", false);
    auto& p = makePage();

    ASSERT_EQ (p.getFamilyRows().size(), 3);
    EXPECT_EQ (p.getFamilyRows()[0]->titleLabel.getText(), "ARDEN Content Folder");
    EXPECT_EQ (p.getFamilyRows()[1]->titleLabel.getText(), "BRAVO Content Folder");
    EXPECT_EQ (p.getFamilyRows()[2]->titleLabel.getText(), "KORA Content Folder");

    // ARDEN and BRAVO share the sandbox's volume; KORA has its own bar.
    ASSERT_EQ (p.getDriveRows().size(), 2);
    EXPECT_EQ (p.getDriveRows()[0]->families, juce::StringArray ({ "ARDEN", "BRAVO" }));
    EXPECT_EQ (p.getDriveRows()[1]->families, juce::StringArray ({ "KORA" }));
    EXPECT_EQ (p.getDriveRows()[0]->diskSpace.getSegments().size(), 2u);
    // A bar shared by several families measures the volume through the folder of its first family,
    // here ARDEN's on drive D.
    EXPECT_EQ (p.getDriveRows()[0]->diskSpace.getFolder(), driveD.getChildFile ("Tazu/ARDEN library"));

    // 99 px of fixed height, 50 for each family row and 55 for each bar: 99 + 150 + 110 = 359.
    EXPECT_EQ (p.getHeight(), 99 + 3 * 50 + 2 * 55);
    // Rows start at 54 and step by 50. The bars follow 30 px after the three row steps, 54 + 150 +
    // 30 = 234, and step by 55. With 30 px kept free on both sides, 650 leaves a width of 590.
    const int rowYs[] = { 54, 104, 154 };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (p.getFamilyRows()[i]->getBounds(), juce::Rectangle<int> (30, rowYs[i], 590, 35)) << i;
    EXPECT_EQ (p.getDriveRows()[0]->getBounds(), juce::Rectangle<int> (30, 234, 590, 40));
    EXPECT_EQ (p.getDriveRows()[1]->getBounds(), juce::Rectangle<int> (30, 289, 590, 40));
    EXPECT_EQ (p.getDriveRows()[0]->diskSpace.getBounds(), juce::Rectangle<int> (0, 0, 590, 40));

    auto& arden = *p.getFamilyRows()[0];
    // Placed from the right edge: 503 + 87 = 590. The default button ends at 401 + 87 = 488, which
    // leaves 15 px between the two.
    EXPECT_EQ (arden.moveButton.getBounds(), juce::Rectangle<int> (503, 4, 87, 26));
    EXPECT_EQ (arden.defaultButton.getBounds(), juce::Rectangle<int> (401, 4, 87, 26));
}

TEST_F (SettingsFamiliesTest, FolderLabelShowsThePathOrARedWarning)
{
    addFamily ("ARDEN", driveC.getChildFile ("Tazu/ARDEN library"));
    addFamily ("KORA", koraLibrary());
    const auto blocked = driveC.getChildFile ("Tazu/ZEN library");
    addFamily ("ZEN", blocked);
    // A file occupying the name of a subfolder makes the write test fail even for a user whom
    // read-only permissions would not stop.
    writeFile (blocked.getChildFile ("Presets"), "a file where the probe needs a folder");
    // Deleted after the family was added, so the manager still names a folder that is gone.
    ASSERT_TRUE (koraLibrary().deleteRecursively());
    ASSERT_FALSE (koraLibrary().exists());
    makePage();
    // Building the page must not bring the folder back, or the warning could never appear.
    ASSERT_FALSE (koraLibrary().exists());

    EXPECT_EQ (row ("ARDEN").folderLabel.getText(), driveC.getChildFile ("Tazu/ARDEN library").getFullPathName());
    EXPECT_EQ (row ("ARDEN").folderLabel.findColour (juce::Label::textColourId), juce::Colour (0x6694aac2));
    EXPECT_EQ (row ("KORA").folderLabel.getText(), "Folder does not exist: " + koraLibrary().getFullPathName());
    EXPECT_EQ (row ("KORA").folderLabel.findColour (juce::Label::textColourId), juce::Colour (0xb2ff0000));
    EXPECT_EQ (row ("ZEN").folderLabel.getText(), "No write access: " + blocked.getFullPathName());
    EXPECT_EQ (row ("ZEN").folderLabel.findColour (juce::Label::textColourId), juce::Colour (0xb2ff0000));

    // The page follows the manager's folder changes.
    koraLibrary().createDirectory();
    manager->setLibraryFolder ("KORA", koraLibrary(), false);
    // Gives the page time to react to the manager; the test does not rebuild it by hand.
    pump (30);
    EXPECT_EQ (row ("KORA").folderLabel.getText(), koraLibrary().getFullPathName());
}

TEST_F (SettingsFamiliesTest, DriveKeyIsTheVolumeIdentity)
{
    // An empty path lies on no volume and gets the key "0".
    EXPECT_EQ (GUI_SettingsFamilies::driveKeyOf (juce::File()), "0");
    // A folder that does not exist yet still gets the key of the volume it would be on. Both
    // drives of the fixture are folders on one real volume, so their keys agree.
    EXPECT_EQ (GUI_SettingsFamilies::driveKeyOf (driveC), GUI_SettingsFamilies::driveKeyOf (driveD.getChildFile ("missing/folder")));
    EXPECT_EQ (GUI_SettingsFamilies::driveKeyOf (driveC), juce::String (Tazu::Drives::volumeIdOf (driveC)));
}

struct ModifierCase
{
    const char* name;
    juce::ModifierKeys modifiers;
    const char* chooserTitle; // empty: the one-drive error
};

// WithParamInterface adds just the parameter. TestWithParam would bring a second Test base class
// beside the fixture's.
class SettingsFamiliesModifiers : public SettingsFamiliesTest,
                                  public ::testing::WithParamInterface<ModifierCase>
{
};

TEST_P (SettingsFamiliesModifiers, MoveWithOneDriveRoutesByTheKeysHeld)
{
    const auto& c = GetParam();
    // With a single drive there is nothing to offer in a drive dialog, so a plain click ends in
    // the error. A held key asks for a folder instead and needs no second drive.
    setDrives ({ driveC });
    addFamily ("KORA", koraLibrary());
    makePage();

    row ("KORA").moveClicked (c.modifiers);
    // This branch returns early; what follows it concerns the rows that expect a chooser.
    if (juce::String (c.chooserTitle).isEmpty())
    {
        ASSERT_TRUE (waitForDialog());
        EXPECT_EQ (dialogs[0].title, "Error");
        EXPECT_EQ (dialogs[0].message, "Content can not be moved to another drive, no additional drives detected.");
        EXPECT_TRUE (choosers.empty());
        return;
    }

    ASSERT_TRUE (waitForChooser());
    // The title tells the two routes apart: "Set" only repoints the family, "Move" takes the files
    // along. Shift wins when ctrl is held as well.
    EXPECT_EQ (choosers[0].title, c.chooserTitle);
    // The chooser opens beside the library folder, not inside it.
    EXPECT_EQ (choosers[0].initialFolder, koraLibrary().getParentDirectory());
    EXPECT_EQ (choosers[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);
    EXPECT_TRUE (dialogs.empty());
    EXPECT_TRUE (ownedDialogs.empty());
}

INSTANTIATE_TEST_SUITE_P (
    Table,
    SettingsFamiliesModifiers,
    ::testing::Values (ModifierCase { "none", {}, "" },
                       ModifierCase { "shift", juce::ModifierKeys::shiftModifier, "Set library folder for KORA" },
                       ModifierCase { "ctrl", juce::ModifierKeys::ctrlModifier, "Move library folder for KORA" },
                       ModifierCase { "alt", juce::ModifierKeys::altModifier, "Move library folder for KORA" },
                       ModifierCase { "shift_ctrl", juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier, "Set library folder for KORA" }),
    [] (const auto& info)
    { return std::string (info.param.name); });

TEST_F (SettingsFamiliesTest, RunningPluginOfTheFamilyStopsTheMove)
{
    addFamily ("KORA", koraLibrary());
    makePage();
    // Plays the part of a running plugin: it hears the question for the KORA family and answers
    // yes to the application.
    Tazu::GlobalNotifications host;
    host.addListener ("com.tazu.kora.ask_is_running", [&host]
                      { host.sendNotification ("com.tazu.dorvo.is_running_yes"); });
    // Pumped before the click so that the listener is in place when the question goes out.
    pump (100);

    // Ctrl would otherwise open a chooser, so the empty list at the end shows that the answer
    // stopped the move.
    row ("KORA").moveClicked (juce::ModifierKeys::ctrlModifier);
    ASSERT_TRUE (waitForDialog());
    EXPECT_EQ (dialogs[0].message, "KORA is currently running. Please exit your DAW before moving content.");
    // Waits a little longer, so that a chooser opened late would be caught too.
    pump (100);
    EXPECT_TRUE (choosers.empty());
}

TEST_F (SettingsFamiliesTest, ShiftChooserRepointsTheFamilyWithoutMovingFiles)
{
    addFamily ("KORA", koraLibrary());
    koraLibrary().getChildFile ("Presets/a.preset").create();
    makePage();

    row ("KORA").moveClicked (juce::ModifierKeys::shiftModifier);
    ASSERT_TRUE (waitForChooser());
    // The name "Content" does not contain KORA, so the library becomes a subfolder of it, created
    // when the chooser is answered.
    const auto chosen = driveD.getChildFile ("Content");
    chosen.createDirectory();
    choosers[0].answer (chosen);

    const auto target = chosen.getChildFile ("KORA library");
    EXPECT_TRUE (target.isDirectory());
    // Checked without waiting, because repointing is finished by the time answer() returns.
    EXPECT_EQ (manager->getLibraryFolderOf ("KORA"), target);
    // The preset stays in the old folder and does not turn up in the new one: nothing was moved or
    // copied.
    EXPECT_TRUE (koraLibrary().getChildFile ("Presets/a.preset").existsAsFile());
    EXPECT_FALSE (target.getChildFile ("Presets/a.preset").exists());
    EXPECT_TRUE (dialogs.empty());
}

TEST_F (SettingsFamiliesTest, CtrlChooserMovesTheContentIntoAFolderNamedAfterTheFamily)
{
    addFamily ("KORA", koraLibrary());
    writeFile (koraLibrary().getChildFile ("Presets/a.preset"), "preset");
    makePage();

    row ("KORA").moveClicked (juce::ModifierKeys::ctrlModifier);
    ASSERT_TRUE (waitForChooser());
    // This name contains KORA, so the folder itself becomes the library and no subfolder is added.
    const auto chosen = driveD.getChildFile ("My KORA sounds");
    chosen.createDirectory();
    choosers[0].answer (chosen);

    ASSERT_TRUE (waitForMoveEnd());
    EXPECT_EQ (manager->getLibraryFolderOf ("KORA"), chosen);
    EXPECT_EQ (chosen.getChildFile ("Presets/a.preset").loadFileAsString(), "preset");
    // The file has to be gone from the source, which tells a move from a copy.
    EXPECT_FALSE (koraLibrary().getChildFile ("Presets/a.preset").exists());
    EXPECT_TRUE (dialogs.empty());
}

TEST_F (SettingsFamiliesTest, DriveDialogListsTheDrivesAndMovesToTheChosenOne)
{
    addFamily ("KORA", koraLibrary());
    writeFile (koraLibrary().getChildFile ("Samples/kick.wav"), "kick");
    makePage();

    row ("KORA").moveClicked ({});
    // The dialog does not open within the click, so messages are pumped until the fixture has it.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! ownedDialogs.empty(); },
                                      3000));
    auto& dialog = *ownedDialogs[0].ownDialog;
    EXPECT_EQ (dialog.getTitle(), "Move Content");
    EXPECT_EQ (dialog.getMessage(), "Select new drive for content:");
    EXPECT_EQ (dialog.getButtonNames(), juce::StringArray ({ "Cancel", "Move" }));
    EXPECT_EQ (dialog.getButtonHeight(), 35);
    EXPECT_EQ (dialog.margins, juce::BorderSize<int> (120, 80, 36, 80));
    EXPECT_EQ (dialog.footerInset, 36);

    auto* combo = dialog.findComboBox ("drives");
    ASSERT_NE (combo, nullptr);
    ASSERT_EQ (combo->getNumItems(), 2);
    // The free size is the volume's at that moment; other processes write to it too.
    EXPECT_TRUE (combo->getItemText (0).startsWith ("Disk C (" + driveC.getFullPathName() + ") - ")) << combo->getItemText (0);
    EXPECT_TRUE (combo->getItemText (0).endsWith (" GB free") || combo->getItemText (0).endsWith (" TB free")) << combo->getItemText (0);
    EXPECT_TRUE (combo->getItemText (1).startsWith ("Disk D (" + driveD.getFullPathName() + ") - "));
    // Drive C comes first and is preselected; it is also where the content lies now.
    EXPECT_EQ (combo->getSelectedItemIndex(), 0);
    EXPECT_EQ (combo->getWidth(), 270);
    EXPECT_EQ (combo->getHeight(), 38);

    // No change message is sent, so the page has to read the selection when the dialog is
    // answered.
    combo->setSelectedItemIndex (1, juce::dontSendNotification);
    // Answer 1 is "Move". The content goes to "Tazu/KORA library" on the chosen drive, the same
    // place below the drive as before.
    ownedDialogs[0].answer (1);

    const auto target = driveD.getChildFile ("Tazu/KORA library");
    ASSERT_TRUE (waitForMoveEnd());
    EXPECT_EQ (manager->getLibraryFolderOf ("KORA"), target);
    EXPECT_EQ (target.getChildFile ("Samples/kick.wav").loadFileAsString(), "kick");
    EXPECT_TRUE (dialogs.empty());
}

TEST_F (SettingsFamiliesTest, DriveDialogAnswersThatChangeNothing)
{
    addFamily ("KORA", koraLibrary());
    makePage();
    // Opens the dialog, picks a drive, runs an optional step while it is still open, then presses
    // the button. A failed ASSERT leaves only this lambda, not the test.
    const auto ask = [&] (int driveIndex, int button, std::function<void()> beforeAnswer = {})
    {
        // Both lists are emptied so that index 0 and the counts refer to this round alone.
        ownedDialogs.clear();
        dialogs.clear();
        row ("KORA").moveClicked ({});
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return ! ownedDialogs.empty(); },
                                          3000));
        ownedDialogs[0].ownDialog->findComboBox ("drives")->setSelectedItemIndex (driveIndex, juce::dontSendNotification);
        if (beforeAnswer)
            beforeAnswer();
        ownedDialogs[0].answer (button);
        // Time for a late reaction, so that the checks for "nothing happened" mean something.
        pump (50);
    };

    // The family's own drive: its folder is already there.
    ask (0, 1);
    ASSERT_EQ (dialogs.size(), 1u);
    EXPECT_EQ (dialogs[0].message, "Content folder is already in this location.");

    // Cancel.
    ask (1, 0);
    EXPECT_TRUE (dialogs.empty());
    // Cancelling must not leave an empty folder behind on the other drive.
    EXPECT_FALSE (driveD.getChildFile ("Tazu").exists());

    // The chosen drive went away while the dialog was open.
    ask (1, 1, [&]
         { setDrives ({ driveC }); });
    // The selection still points at the second entry, but that drive is no longer in the list. The
    // move is dropped without a message and the family keeps its folder.
    EXPECT_TRUE (dialogs.empty());
    EXPECT_FALSE (driveD.getChildFile ("Tazu").exists());
    EXPECT_EQ (manager->getLibraryFolderOf ("KORA"), koraLibrary());
}

TEST_F (SettingsFamiliesTest, DefaultCreatesTheDefaultFolderAndMovesUnlessShiftIsHeld)
{
    const auto old = driveD.getChildFile ("Old/KORA library");
    addFamily ("KORA", old);
    writeFile (old.getChildFile ("a.txt"), "a");
    makePage();
    // Asked for before the clicks, since it is the folder both of them should lead to.
    const auto target = manager->getDefaultLibraryFolder ("KORA", false);
    // If the two were equal there would be nothing to move and the rest would prove nothing.
    ASSERT_NE (target, old);

    // With shift the folder is created and the family points to it, while the files stay where
    // they were.
    row ("KORA").defaultClicked (juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE (target.isDirectory());
    EXPECT_EQ (manager->getLibraryFolderOf ("KORA"), target);
    EXPECT_TRUE (old.getChildFile ("a.txt").existsAsFile());

    // Points the family back to where the file still is. The default folder exists from the first
    // click, so the second one moves into a folder that is already there.
    manager->setLibraryFolder ("KORA", old, false);
    row ("KORA").defaultClicked ({});
    ASSERT_TRUE (waitForMoveEnd());
    EXPECT_EQ (manager->getLibraryFolderOf ("KORA"), target);
    EXPECT_EQ (target.getChildFile ("a.txt").loadFileAsString(), "a");
}

TEST (SettingsFamiliesNaming, ChosenFolderNeedsTheFamilyKeyInItsName)
{
    // The family key is looked for with regard to case: "kora" does not count, so a subfolder is
    // added to it. The paths are only compared as names and need not exist.
    const std::pair<const char*, const char*> cases[] = {
        { "/data/Content", "/data/Content/KORA library" },
        { "/data/KORA", "/data/KORA" },
        { "/data/My KORA Sounds", "/data/My KORA Sounds" },
        { "/data/kora", "/data/kora/KORA library" },
    };
    for (const auto& [chosen, expected] : cases)
        EXPECT_EQ (LibraryFolderChecks::libraryTarget (juce::File (chosen), "KORA").getFullPathName(), expected) << chosen;
}

TEST_F (SettingsFamiliesTest, PathChangeRefusals)
{
    const auto current = koraLibrary();
    // Also creates the library folder, which has to exist for the rows that expect a move.
    writeFile (current.getChildFile ("Presets/a.preset"), "a");
    // A folder whose name does not contain KORA. As the current folder it is never moved, only
    // left behind.
    const auto plain = driveC.getChildFile ("Content");
    plain.createDirectory();
    const auto elsewhere = driveD.getChildFile ("Tazu/KORA library");
    elsewhere.createDirectory();
    // A file where a folder is expected, so that any path below it can not be written to.
    const auto blocked = driveD.getChildFile ("blocked");
    writeFile (blocked, "a file, so nothing can be made below it");
    const auto desktop = Tazu::KnownFolders::desktop();
    desktop.createDirectory();

    const auto notSuitable = [] (const juce::File& f)
    { return "Unable to set library to: '" + f.getFullPathName() + "'. Not a suitable location for content."; };

    // Accepted and moving are separate answers: a change can be accepted with nothing to move. An
    // accepted row has an empty refusal.
    struct Case
    {
        const char* name;
        juce::File current;
        bool move;
        juce::File target;
        bool accepted, moving;
        juce::String refusal;
    };
    // A move needs three things: it was asked for, the current folder exists, and its name holds
    // the key. If one is lacking, the family is just repointed. That is why "Presets" inside the
    // library is refused as a target when moving but accepted when not. An empty target is refused
    // without a text. The rows for unsuitable places use plain and no move, so the place itself
    // decides.
    const Case cases[] = {
        { "same_folder", current, true, current, false, false, "Content folder is already in this location." },
        { "inside_source", current, true, current.getChildFile ("Presets"), false, false, "Destination folder can not be inside source folder." },
        { "moves", current, true, elsewhere, true, true, "" },
        { "repoints_when_not_moving", current, false, current.getChildFile ("Presets"), true, false, "" },
        { "repoints_folder_without_key", plain, true, elsewhere, true, false, "" },
        { "repoints_missing_folder", current.getSiblingFile ("gone KORA"), true, elsewhere, true, false, "" },
        { "empty_target", current, true, juce::File(), false, false, "" },
        { "drive_root", plain, false, driveD, false, false, notSuitable (driveD) },
        { "desktop", plain, false, desktop, false, false, notSuitable (desktop) },
        { "inside_desktop", plain, false, desktop.getChildFile ("KORA"), false, false, notSuitable (desktop.getChildFile ("KORA")) },
        { "home", plain, false, Tazu::KnownFolders::home(), false, false, notSuitable (Tazu::KnownFolders::home()) },
        { "documents", plain, false, Tazu::KnownFolders::commonDocuments(), false, false, notSuitable (Tazu::KnownFolders::commonDocuments()) },
        { "program_files", plain, false, Tazu::KnownFolders::programFiles().getChildFile ("X"), false, false, notSuitable (Tazu::KnownFolders::programFiles().getChildFile ("X")) },
        { "temporary", plain, false, Tazu::KnownFolders::temporaryFolder().getChildFile ("X"), false, false, notSuitable (Tazu::KnownFolders::temporaryFolder().getChildFile ("X")) },
        { "not_writable", plain, false, blocked.getChildFile ("KORA"), false, false, "Unable to set library to: '" + blocked.getChildFile ("KORA").getFullPathName() + "'. Unable to write to folder." },
    };

    for (const auto& c : cases)
    {
        // Only the decision is asked for, which is why the rows can share the same folders.
        const auto d = LibraryFolderChecks::decidePathChange ("KORA", c.current, c.move, c.target, behaviour.volumes());
        EXPECT_EQ (d.accepted, c.accepted) << c.name;
        EXPECT_EQ (d.moving, c.moving) << c.name;
        EXPECT_EQ (d.refusal, c.refusal) << c.name;
    }
}

TEST_F (SettingsFamiliesTest, FreeSpaceCountsOnlyOnAnotherVolume)
{
    otherVolume = otherVolumeFolder();
    if (otherVolume == juce::File())
        GTEST_SKIP() << "needs a second volume (/dev/shm)";

    // Content larger than any free space (a sparse file), on the sandbox's volume.
    const auto current = koraLibrary();
    current.createDirectory();
    {
        // The block closes the stream before the content is measured, so the full length is on
        // disk.
        juce::FileOutputStream out (current.getChildFile ("huge.bin"));
        ASSERT_TRUE (out.openedOk());
        // Jumps to twice the larger free space and writes one byte there. The file reports that
        // length while taking up next to no room, so it exceeds what is free on either volume.
        ASSERT_TRUE (out.setPosition (juce::jmax (otherVolume.getBytesFreeOnVolume(), driveD.getBytesFreeOnVolume()) * 2));
        out.writeByte (1);
    }

    const auto sameVolume = driveD.getChildFile ("Tazu/KORA library");
    sameVolume.createDirectory();
    // Accepted although the content is larger than the free space: within one volume, room is not
    // a condition.
    const auto same = LibraryFolderChecks::decidePathChange ("KORA", current, true, sameVolume, behaviour.volumes());
    EXPECT_TRUE (same.accepted);
    EXPECT_TRUE (same.moving);

    // The same content and question; only the volume of the target differs, so that alone causes
    // the refusal.
    const auto other = LibraryFolderChecks::decidePathChange ("KORA", current, true, otherVolume.getChildFile ("KORA library"), behaviour.volumes());
    EXPECT_FALSE (other.accepted);
    EXPECT_EQ (other.refusal, "The destination drive does not have enough free space for the content folder.");
}
} // namespace

namespace
{
TEST_F (SettingsFamiliesTest, SegmentsFollowTheProductsOnTheNextMessageAndOnlyWhileThePageShows)
{
    addFamily ("ARDEN", driveC.getChildFile ("Tazu/ARDEN library"));
    auto& p = makePage();
    ASSERT_EQ (p.getDriveRows().size(), 1);
    // Kept as a reference across the whole test, so the refreshes have to update this bar and not
    // replace it.
    auto& bar = p.getDriveRows()[0]->diskSpace;
    const auto arden = [&bar]
    { return bar.getSegments().at ("ARDEN"); };
    ASSERT_EQ (arden(), 0); // no product of the family holds content

    // The bar holds a figure a refresh replaces with the family's size (0).
    constexpr juce::int64 stale = 12345;
    // The page counts as showing only inside a window on a display. A private one keeps the test
    // off the user's desktop.
    ASSERT_TRUE (TazuTest::usePrivateXServer());
    juce::Component window;
    window.setSize (700, 600);
    // The window does not take ownership; the page still belongs to the fixture and outlives the
    // window.
    window.addAndMakeVisible (p);
    window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    window.setVisible (true);
    ASSERT_TRUE (p.isShowing());

    bar.setSegment ("ARDEN", stale);
    // Two notifications in a row, and neither may refresh the bar within the call. The work is
    // left to the next message, which pump() lets through.
    manager->sendStateUpdate (1);
    manager->sendProgressUpdate (1);
    EXPECT_EQ (arden(), stale) << "refreshed within the notification";
    pump();
    EXPECT_EQ (arden(), 0) << "not refreshed on the next message";

    // Hidden (its parent is), the page leaves the product table alone ...
    window.setVisible (false);
    // The old figure is put back, because the refresh before has set the segment to 0.
    bar.setSegment ("ARDEN", stale);
    manager->sendStateUpdate (1);
    pump();
    EXPECT_EQ (arden(), stale) << "a hidden page refreshed";
    // ... and catches up once it shows again.
    window.setVisible (true);
    // No new notification is sent here: becoming visible has to be enough to bring the figure up
    // to date.
    pump();
    EXPECT_EQ (arden(), 0) << "no refresh when shown again";
    window.removeFromDesktop();
}
} // namespace
