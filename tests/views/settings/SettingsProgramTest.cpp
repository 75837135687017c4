// The real program under a private Xvfb, driven with xdotool as a person would: it signs
// in to the local content service from the command line, the settings view is opened
// from the sidebar and a family's "Move" is clicked with Ctrl held; the folder chooser is
// answered by the test build's "TAZU_TEST_FOLDER_CHOICE". The family's files must arrive
// in the new folder and the family use it.

#include "AppTestSupport.h"

#include "DorvoApplication.h"
#include "MainComponent.h"
#include "MainWindow.h"
#include "views/settings/GUI_SettingsFamilies.h"
#include "views/settings/GUI_SettingsFrame.h"
#include "views/settings/GUI_SettingsHeader.h"
#include "views/settings/GUI_SettingsPaths.h"
#include "views/sidebar/GUI_Sidebar.h"
#include <SettingsKeys.h>

#include <FamilySettings.h>
#include <JsonFile.h>
#include <ProgramDriver.h>
#include <platform/KnownFolders.h>
#include <testing/TestService.h>

namespace
{
using TazuTest::ProgramDriver;

juce::String logText()
{
    juce::String text;
    for (const auto& file : AppInfo::applicationDataFolder().getChildFile ("log").findChildFiles (juce::File::findFiles, false))
        text << file.loadFileAsString();
    return text;
}

class SettingsProgramTest : public AppTest::Fixture
{
protected:
    void SetUp() override
    {
        AppTest::Fixture::SetUp();
        ASSERT_TRUE (service.ok()) << service.error();
        if (! TazuTest::haveXdotool())
            FAIL() << "xdotool is needed (tools/install-deps.sh installs it)";
        Tazu::KnownFolders::makerDocumentsFolder().deleteRecursively();
        work = TazuTest::sandboxHome().getChildFile ("program-work");
        work.deleteRecursively();
    }

    void TearDown() override
    {
        unsetenv ("TAZU_TEST_FOLDER_CHOICE");
        program.kill();
        program.waitForExit (5000);
        work.deleteRecursively();
        Tazu::KnownFolders::makerDocumentsFolder().deleteRecursively();
        AppTest::Fixture::TearDown();
    }

    /** The licence agreement counts as accepted; each demo family has its content folder
        in the test's work folder. */
    void prepare (const juce::StringArray& families)
    {
        AppInfo::applicationDataFolder().createDirectory();
        Tazu::JsonFile settings (AppInfo::applicationDataFolder().getChildFile ("settings.json"));
        Tazu::Settings::write (settings, Tazu::Settings::eulaVersion, MainComponent::eulaHash (MainComponent::eulaText()));
        for (const auto& family : families)
        {
            const auto library = work.getChildFile ("content/" + family + " library");
            library.createDirectory();
            Tazu::JsonFile familySettings (Tazu::KnownFolders::familyFolder (family).getChildFile ("settings.json"));
            familySettings.setStdString ("/library_folder", library.getFullPathName().toStdString());
            familySettings.save();
        }
    }

    /** Starts the program signed in from the command line; its window once painted. */
    juce::String start()
    {
        EXPECT_TRUE (program.start ({ "--username", juce::String (service.username()), "--password", juce::String (service.password()) }));
        return program.waitForWindow ("^Tazu Dorvo 3\\.1\\.8$", 30000);
    }

    static void click (const juce::String& window, juce::Point<int> at, const juce::String& heldKey = {})
    {
        if (heldKey.isNotEmpty())
            ProgramDriver::run ({ "xdotool", "keydown", heldKey });
        ProgramDriver::click (window, at.x, at.y);
        if (heldKey.isNotEmpty())
            ProgramDriver::run ({ "xdotool", "keyup", heldKey });
    }

    /** The program's window as the X server shows it, under build/screenshots/settings/. */
    static void capture (const juce::String& window, const juce::String& name)
    {
        EXPECT_TRUE (ProgramDriver::screenshot (window, juce::File (TAZU_SCREENSHOT_DIR).getChildFile (name + ".png")));
    }

    TazuService::TestService service;
    /** The program runs in this test process's own home, so its data and family
        settings are the ones this process reads. */
    ProgramDriver program { juce::File (TAZU_DORVO_EXECUTABLE), TazuTest::sandboxHome() };
    juce::File work;
};

TEST_F (SettingsProgramTest, MovingAFamilysContentThroughTheSettingsPage)
{
    // The rows follow the families in the manager's order, which ignores case.
    const juce::StringArray families { "Farnholt", "Miravel", "Welko" };
    prepare (families);
    const auto first = families[0];
    const auto oldLibrary = work.getChildFile ("content/" + first + " library");
    oldLibrary.getChildFile ("Presets/Mine.preset").create();
    oldLibrary.getChildFile ("Presets/Mine.preset").replaceWithText ("my preset");

    const auto chosen = work.getChildFile ("New Place");
    chosen.createDirectory();
    setenv ("TAZU_TEST_FOLDER_CHOICE", chosen.getFullPathName().toRawUTF8(), 1);

    const auto window = start();
    ASSERT_TRUE (window.isNotEmpty());
    ASSERT_TRUE (TazuTest::waitUntil ([]
                                      { return logText().contains ("Start up time"); },
                                      30000))
        << logText();
    // The sidebar selects the first family once the views are built.
    ASSERT_TRUE (program.waitForColour (window, TazuTest::Spot::family[0], TazuTest::selectedFamily)) << "the catalogue did not show";

    // The window's content: a 4-pixel border and the 26-pixel title bar above it.
    const auto g = ProgramDriver::geometryOf (window);
    const juce::Point<int> content (4, 4 + DorvoApplication::MainWindow::titleBarHeight);
    const auto contentWidth = g.width - 8, contentHeight = g.height - 8 - DorvoApplication::MainWindow::titleBarHeight;

    const auto beforeSettings = program.capture (window);
    click (window, content + juce::Point<int> (GUI_Sidebar::buttonX + GUI_Sidebar::buttonWidth / 2, contentHeight - GUI_Sidebar::settingsButtonFromBottom + GUI_Sidebar::settingsButtonHeight / 2));

    // The first family row's "Move", in the centred column of pages.
    const auto frameWidth = contentWidth - MainComponent::sidebarWidth - MainComponent::contentRightInset;
    const auto pageWidth = GUI_SettingsFrame::pageWidthFor (frameWidth);
    const auto pageX = (frameWidth - 8) / 2 - pageWidth / 2;
    const auto familiesY = 35 + GUI_SettingsHeader::headerHeight + 35 + GUI_SettingsPaths::pageHeight + 35;
    const juce::Point<int> move (MainComponent::sidebarWidth + pageX + 30 + (pageWidth - 60) - 87 / 2,
                                 MainComponent::contentTop + familiesY + 54 + 17);
    const auto moveButton = juce::Rectangle<int> (87, 34).withCentre ({ content.x + move.x, content.y + move.y });
    ASSERT_TRUE (program.waitForChange (window, moveButton, beforeSettings)) << "the settings page did not show";
    capture (window, "program-settings");
    click (window, content + move, "ctrl");

    const auto target = chosen.getChildFile (first + " library");
    ASSERT_TRUE (TazuTest::waitUntil ([&]
                                      { return target.getChildFile ("Presets/Mine.preset").existsAsFile(); },
                                      20000))
        << logText();
    EXPECT_EQ (target.getChildFile ("Presets/Mine.preset").loadFileAsString(), "my preset");
    ASSERT_TRUE (TazuTest::waitUntil ([&]
                                      { return ! oldLibrary.getChildFile ("Presets/Mine.preset").exists(); },
                                      10000));

    ASSERT_TRUE (TazuTest::waitUntil ([&]
                                      { return juce::File (ProductManager::getLibraryFolder (first)) == target; },
                                      10000))
        << ProductManager::getLibraryFolder (first).getFullPathName();
    capture (window, "program-settings-after-move");

    // A plain "Move" asks for a drive, or says that there is no other one.
    click (window, content + move);
    ASSERT_TRUE (program.waitForDialog (window)) << "no drive dialog or message";
    capture (window, "program-settings-move-without-keys");

    program.kill();
}
} // namespace
