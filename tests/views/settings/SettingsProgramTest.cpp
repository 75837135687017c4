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
#include <platform/KnownFolders.h>
#include <testing/TestService.h>

namespace
{
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (5000);
    return output.trim();
}

bool waitFor (std::function<bool()> condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (100);
    }
    return true;
}

juce::Rectangle<int> geometryOf (const juce::String& window)
{
    int x = 0, y = 0, w = 0, h = 0;
    for (auto& line : juce::StringArray::fromLines (run ({ "xdotool", "getwindowgeometry", "--shell", window })))
    {
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
        if (line.startsWith ("X="))
            x = value;
        else if (line.startsWith ("Y="))
            y = value;
        else if (line.startsWith ("WIDTH="))
            w = value;
        else if (line.startsWith ("HEIGHT="))
            h = value;
    }
    return { x, y, w, h };
}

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
        if (run ({ "xdotool", "version" }).isEmpty())
            FAIL() << "xdotool is needed (tools/install-deps.sh installs it)";
        Tazu::KnownFolders::makerDocumentsFolder().deleteRecursively();
        work = TazuTest::sandboxHome().getChildFile ("program-work");
        work.deleteRecursively();
    }

    void TearDown() override
    {
        unsetenv ("TAZU_TEST_FOLDER_CHOICE");
        if (program.isRunning())
            program.kill();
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

    juce::String start()
    {
        EXPECT_TRUE (program.start (juce::StringArray { "/bin/sh", "-c", "echo $$; exec \"$0\" --username \"$1\" --password \"$2\" >/dev/null 2>&1", TAZU_DORVO_EXECUTABLE, service.username(), service.password() },
                                    juce::ChildProcess::wantStdOut));
        juce::String pid;
        char c = 0;
        while (program.readProcessOutput (&c, 1) == 1 && c != '\n')
            pid << c;

        juce::String window;
        waitFor ([&]
                 {
                     window = run ({ "xdotool", "search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Tazu Dorvo 3\\.1\\.8$" })
                                  .upToFirstOccurrenceOf ("\n", false, false);
                     return window.isNotEmpty(); },
                 15000);
        juce::Thread::sleep (500);
        return window;
    }

    static void click (const juce::String& window, juce::Point<int> at, const juce::String& heldKey = {})
    {
        run ({ "xdotool", "windowraise", window });
        run ({ "xdotool", "mousemove", "--window", window, juce::String (at.x), juce::String (at.y) });
        juce::Thread::sleep (200);
        if (heldKey.isNotEmpty())
            run ({ "xdotool", "keydown", heldKey });
        run ({ "xdotool", "click", "1" });
        if (heldKey.isNotEmpty())
            run ({ "xdotool", "keyup", heldKey });
    }

    /** The program's window as the X server shows it, under build/screenshots/settings/. */
    static void capture (const juce::String& window, const juce::String& name)
    {
        const juce::File folder (TAZU_SCREENSHOT_DIR);
        folder.createDirectory();
        run ({ "import", "-window", window, folder.getChildFile (name + ".png").getFullPathName() });
    }

    TazuService::TestService service;
    juce::ChildProcess program;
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
    ASSERT_TRUE (waitFor ([]
                          { return logText().contains ("Start up time"); },
                          30000))
        << logText();
    juce::Thread::sleep (500);

    // The window's content: a 4-pixel border and the 26-pixel title bar above it.
    const auto g = geometryOf (window);
    const juce::Point<int> content (4, 4 + DorvoApplication::MainWindow::titleBarHeight);
    const auto contentWidth = g.getWidth() - 8, contentHeight = g.getHeight() - 8 - DorvoApplication::MainWindow::titleBarHeight;

    click (window, content + juce::Point<int> (GUI_Sidebar::buttonX + GUI_Sidebar::buttonWidth / 2, contentHeight - GUI_Sidebar::settingsButtonFromBottom + GUI_Sidebar::settingsButtonHeight / 2));
    juce::Thread::sleep (500);
    capture (window, "program-settings");

    // The first family row's "Move", in the centred column of pages.
    const auto frameWidth = contentWidth - MainComponent::sidebarWidth - MainComponent::contentRightInset;
    const auto pageWidth = GUI_SettingsFrame::pageWidthFor (frameWidth);
    const auto pageX = (frameWidth - 8) / 2 - pageWidth / 2;
    const auto familiesY = 35 + GUI_SettingsHeader::headerHeight + 35 + GUI_SettingsPaths::pageHeight + 35;
    const juce::Point<int> move (MainComponent::sidebarWidth + pageX + 30 + (pageWidth - 60) - 87 / 2,
                                 MainComponent::contentTop + familiesY + 54 + 17);
    click (window, content + move, "ctrl");

    const auto target = chosen.getChildFile (first + " library");
    ASSERT_TRUE (waitFor ([&]
                          { return target.getChildFile ("Presets/Mine.preset").existsAsFile(); },
                          20000))
        << logText();
    EXPECT_EQ (target.getChildFile ("Presets/Mine.preset").loadFileAsString(), "my preset");
    ASSERT_TRUE (waitFor ([&]
                          { return ! oldLibrary.getChildFile ("Presets/Mine.preset").exists(); },
                          10000));

    ASSERT_TRUE (waitFor ([&]
                          { return juce::File (ProductManager::getLibraryFolder (first)) == target; },
                          10000))
        << ProductManager::getLibraryFolder (first).getFullPathName();
    capture (window, "program-settings-after-move");

    // A plain "Move" asks for a drive, or says that there is no other one.
    click (window, content + move);
    juce::Thread::sleep (1500);
    capture (window, "program-settings-move-without-keys");

    program.kill();
}
} // namespace
