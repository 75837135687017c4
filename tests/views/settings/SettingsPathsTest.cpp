/*
 * Clicks through the settings page for the user folder and the VST2 folder and checks that a
 * choice arrives in the stored setting, the product manager and the row's label alike. The fixture
 * collects requested folder choosers and dialogs in `choosers` and `dialogs`; a test waits for an
 * entry, answers it and looks at the result. Refused and cancelled choices must leave the old
 * folder in place and write no settings file. A triggered click is delivered as a posted message,
 * so the tests have to run the message loop before they look for its effect.
 */
#include "SettingsFixture.h"

#include "views/settings/GUI_SettingsPaths.h"

#include "AppSettings.h"

#include <GlobalNotifications.h>

namespace
{
class SettingsPathsTest : public SettingsTest
{
protected:
    // The width is imposed, but the height is the one the page has after update(), so update()
    // comes first. A second call destroys the former page, and references to it with it.
    GUI_SettingsPaths& makePage()
    {
        page = std::make_unique<GUI_SettingsPaths> (behaviour, *settings, *manager);
        page->update();
        page->setSize (650, page->getHeight());
        return *page;
    }

    // The page was built on the fixture's behaviour, settings and manager, so it has to go before
    // the base class takes those down.
    void TearDown() override
    {
        page.reset();
        SettingsTest::TearDown();
    }

    std::unique_ptr<GUI_SettingsPaths> page;
};

TEST (SettingsPathsNaming, ChosenUserFolderNeedsUserContentInItsName)
{
    const juce::File base ("/data");
    // The phrase counts only in the last part of the path and only in this spelling. "/data/User
    // Content/Audio" has it in a parent and "/data/Audio/user content" in lower case, so both
    // still get the subfolder.
    const std::pair<const char*, const char*> cases[] = {
        { "/data/Audio", "/data/Audio/Tazu User Content" },
        { "/data/Audio/User Content", "/data/Audio/User Content" },
        { "/data/Audio/My User Content", "/data/Audio/My User Content" },
        { "/data/Audio/user content", "/data/Audio/user content/Tazu User Content" },
        { "/data/User Content/Audio", "/data/User Content/Audio/Tazu User Content" },
    };
    for (const auto& [chosen, expected] : cases)
        EXPECT_EQ (GUI_SettingsPaths::userFolderTarget (juce::File (chosen)).getFullPathName(), expected) << chosen;
}

TEST_F (SettingsPathsTest, RowsAndButtonsSitWhereThePageSaysTheyDo)
{
    auto& p = makePage();
    // The numbers hang together: 650 less 30 on either side gives rows 590 wide, the second row
    // starts 50 below the first, and 104 + 35 + 30 gives the page height of 169. In a row, "Move"
    // ends at 503 + 87 = 590, and "Default" ends at 488, 15 pixels before it.
    EXPECT_EQ (p.getHeight(), 169);
    EXPECT_EQ (p.userFolder.getBounds(), juce::Rectangle<int> (30, 54, 590, 35));
    EXPECT_EQ (p.vst2Folder.getBounds(), juce::Rectangle<int> (30, 104, 590, 35));
    EXPECT_EQ (p.userFolder.titleLabel.getBounds(), juce::Rectangle<int> (0, 0, 590, 17));
    EXPECT_EQ (p.userFolder.folderLabel.getBounds(), juce::Rectangle<int> (0, 18, 590, 17));
    EXPECT_EQ (p.userFolder.moveButton.getBounds(), juce::Rectangle<int> (503, 4, 87, 26));
    EXPECT_EQ (p.userFolder.defaultButton.getBounds(), juce::Rectangle<int> (401, 4, 87, 26));
    EXPECT_EQ (p.userFolder.titleLabel.getText(), "User Folder");
    EXPECT_EQ (p.vst2Folder.titleLabel.getText(), "VST2 Folder");
    EXPECT_EQ (p.vst2Folder.folderLabel.getText(), manager->getVst2Folder());
    EXPECT_EQ (p.userFolder.folderLabel.findColour (juce::Label::textColourId), juce::Colour (0x8094aac2));
}

TEST_F (SettingsPathsTest, MovingTheUserFolderStoresTheTargetAndMovesTheFamilies)
{
    // The library lies on drive C and is not what moves here; the family's folder under the user
    // root is, and its name is the family's in lower case.
    addFamily ("KORA", driveC.getChildFile ("Tazu/KORA library"));
    auto& p = makePage();
    const auto oldFamilyFolder = juce::File (manager->getUserFolderRoot()).getChildFile ("kora");
    // A file with known content shows later that the old data travelled, not just that a new
    // folder was made.
    oldFamilyFolder.getChildFile ("likes.csv").replaceWithText ("a");

    p.userFolder.moveButton.triggerClick();
    ASSERT_TRUE (waitForChooser());
    EXPECT_EQ (choosers[0].title, "Set user data folder");
    EXPECT_EQ (choosers[0].initialFolder.getFullPathName(), manager->getUserFolderRoot());
    EXPECT_EQ (choosers[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);

    const auto chosen = driveD.getChildFile ("Audio");
    chosen.createDirectory();
    choosers[0].answer (chosen);

    // "Audio" does not contain "User Content", so the target is a subfolder of the choice and not
    // the choice itself.
    const auto target = chosen.getChildFile ("Tazu User Content");
    EXPECT_TRUE (target.isDirectory());
    EXPECT_EQ (storedValue ("/userpath").toString(), target.getFullPathName());
    EXPECT_EQ (p.userFolder.folderLabel.getText(), target.getFullPathName());
    EXPECT_EQ (manager->getUserFolderRoot(), target.getFullPathName());
    EXPECT_EQ (target.getChildFile ("kora/likes.csv").loadFileAsString(), "a");
    // A dialog may be posted late, so the loop runs a little before the list is expected to be
    // empty.
    pump (30);
    EXPECT_TRUE (dialogs.empty());
}

TEST_F (SettingsPathsTest, CancelledChoosersChangeNothing)
{
    auto& p = makePage();
    const auto rootBefore = manager->getUserFolderRoot();
    const auto vst2Before = manager->getVst2Folder();

    p.userFolder.moveButton.triggerClick();
    ASSERT_TRUE (waitForChooser (1));
    // An empty file is how a JUCE chooser reports that it was cancelled.
    choosers[0].answer (juce::File());
    p.vst2Folder.moveButton.triggerClick();
    // The first chooser stays in the list, so the wait is for two entries and the new one has
    // index 1.
    ASSERT_TRUE (waitForChooser (2));
    EXPECT_EQ (choosers[1].title, "Set VST2 folder");
    EXPECT_EQ (choosers[1].initialFolder.getFullPathName(), vst2Before);
    choosers[1].answer (juce::File());

    EXPECT_EQ (manager->getUserFolderRoot(), rootBefore);
    EXPECT_EQ (manager->getVst2Folder(), vst2Before);
    // Storing even the unchanged values would have created the file.
    EXPECT_FALSE (settingsFile.exists());
    pump (30);
    EXPECT_TRUE (dialogs.empty());
}

TEST_F (SettingsPathsTest, UserFolderThatCannotBeCreatedIsRefused)
{
    auto& p = makePage();
    const auto chosen = driveD.getChildFile ("Audio");
    chosen.createDirectory();
    // A plain file with the target's name makes creating the folder fail, whatever rights the test
    // runs with.
    chosen.getChildFile ("Tazu User Content").replaceWithText ("a file in the way");

    p.userFolder.moveButton.triggerClick();
    ASSERT_TRUE (waitForChooser());
    choosers[0].answer (chosen);

    ASSERT_TRUE (waitForDialog());
    EXPECT_EQ (dialogs[0].title, "Error");
    EXPECT_EQ (dialogs[0].message, "Can not create folder " + chosen.getFullPathName() + "/Tazu User Content.");
    EXPECT_FALSE (settingsFile.exists());
}

TEST_F (SettingsPathsTest, RunningPluginStopsOnlyTheUserFolderMove)
{
    addFamily ("KORA", driveC.getChildFile ("Tazu/KORA library"));
    auto& p = makePage();

    // A plug-in of the family answers the running question.
    Tazu::GlobalNotifications host;
    // The question carries the family in its name, while the reply goes out under the program's
    // name.
    host.addListener ("com.tazu.kora.ask_is_running", [&host]
                      { host.sendNotification ("com.tazu.dorvo.is_running_yes"); });
    pump (100);

    p.userFolder.moveButton.triggerClick();
    ASSERT_TRUE (waitForDialog());
    EXPECT_EQ (dialogs[0].message, "KORA is currently running. Please exit your DAW before moving content.");
    // Time for a chooser that would open in spite of the message.
    pump (100);
    EXPECT_TRUE (choosers.empty());

    // "Default" does not ask: it moves the user content at once.
    p.userFolder.defaultButton.onClick();
    // onClick was called directly, so the move has already run and no waiting is needed.
    EXPECT_EQ (manager->getUserFolderRoot(), GUI_SettingsPaths::defaultUserFolder().getFullPathName());
    EXPECT_EQ (storedValue ("/userpath").toString(), GUI_SettingsPaths::defaultUserFolder().getFullPathName());
    // Still the one message from "Move"; "Default" added none.
    EXPECT_EQ (dialogs.size(), 1u);
}

TEST_F (SettingsPathsTest, Vst2FolderInsideAnyContentFolderIsRefused)
{
    const auto library = driveC.getChildFile ("Tazu/ARDEN library");
    addFamily ("ARDEN", library);
    auto& p = makePage();

    // "ARDEN library 2" begins with the same text as the library's path but is not inside it, so
    // comparing the paths as plain strings would refuse it wrongly. The refused cases must stay
    // first: they expect no settings file, and the first accepted one writes it.
    const std::pair<juce::File, bool> cases[] = {
        { library, true },
        { library.getChildFile ("Plugins"), true },
        { library.getSiblingFile ("ARDEN library 2"), false },
        { driveD.getChildFile ("VST"), false },
    };
    for (const auto& [chosen, refused] : cases)
    {
        // Both lists start empty in each round, so index 0 is this round's entry.
        dialogs.clear();
        choosers.clear();
        const auto before = manager->getVst2Folder();
        p.vst2Folder.moveButton.triggerClick();
        ASSERT_TRUE (waitForChooser());
        choosers[0].answer (chosen);
        pump (30);

        if (refused)
        {
            ASSERT_EQ (dialogs.size(), 1u) << chosen.getFullPathName();
            EXPECT_EQ (dialogs[0].message, "VST2 plugins can not be installed into the library folder");
            EXPECT_EQ (manager->getVst2Folder(), before);
            EXPECT_FALSE (settingsFile.exists());
        }
        else
        {
            EXPECT_TRUE (dialogs.empty()) << chosen.getFullPathName();
            EXPECT_EQ (manager->getVst2Folder(), chosen.getFullPathName());
            EXPECT_EQ (storedValue ("/vst2path").toString(), chosen.getFullPathName());
            EXPECT_EQ (p.vst2Folder.folderLabel.getText(), chosen.getFullPathName());
        }
    }
}

TEST_F (SettingsPathsTest, Vst2DefaultStoresAndUsesTheDefaultFolder)
{
    // Another folder is stored first, so that going to the default is a real change. The default
    // is then stored as a full path and not by removing the setting.
    AppSettings::write (*settings, AppSettings::vst2Path, driveD.getChildFile ("VST").getFullPathName());
    auto& p = makePage();
    p.vst2Folder.defaultButton.onClick();
    const auto expected = Tazu::KnownFolders::programFiles().getChildFile ("VSTPlugins").getFullPathName();
    EXPECT_EQ (manager->getVst2Folder(), expected);
    EXPECT_EQ (storedValue ("/vst2path").toString(), expected);
    EXPECT_EQ (p.vst2Folder.folderLabel.getText(), expected);
}
} // namespace
