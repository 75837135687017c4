#include "ControllerFixture.h"

#include "MainComponent.h"
#include "controller/AccountMenu.h"
#include <SettingsKeys.h>

#include <LoggingWindow.h>

namespace
{
/** The real main component in a window, its licence already accepted, at the local
    service: the account menu works with its dialog, licence viewer and log window. */
class ShellAccountMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (service.ok()) << service.error();
        Tazu::KnownFolders::applicationDataFolder().createDirectory();
        settings = std::make_unique<Tazu::JsonFile> (Tazu::KnownFolders::applicationDataFolder().getChildFile ("settings.json"));
        Tazu::Settings::write (*settings, Tazu::Settings::eulaVersion, MainComponent::eulaHash (MainComponent::eulaText()));

        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); // as the program does
        main = std::make_unique<MainComponent> (*settings);
        main->setSize (1280, 800);
        main->addToDesktop (0);
        main->setVisible (true);
        // The session flow settles at the sign-in form.
        ASSERT_TRUE (TazuTest::pumpUntil ([this]
                                          { return main->getLoginDialog().isShown(); },
                                          30000))
            << "the sign-in form did not show";

        menu = std::make_unique<AccountMenu> (*main, main->getBehaviour(), *main, main->getDialog(), main->getEulaViewer(), Tazu::getLogWindow (*main));
    }

    void TearDown() override
    {
        menu.reset();
        main.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        settings.reset();
        Tazu::KnownFolders::applicationDataFolder().deleteRecursively();
    }

    bool saveScreenshot (const juce::String& name)
    {
        const juce::File folder (TAZU_SCREENSHOT_DIR);
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (main->createComponentSnapshot (main->getLocalBounds()), out);
    }

    TazuService::TestService service;
    GUI_LookAndFeel lookAndFeel;
    std::unique_ptr<Tazu::JsonFile> settings;
    std::unique_ptr<MainComponent> main;
    std::unique_ptr<AccountMenu> menu;
};
} // namespace

TEST_F (ShellAccountMenuTest, LicensingInformationInTheMainComponentsDialog)
{
    auto& dialog = main->getDialog();
    auto& viewer = main->getEulaViewer();
    menu->perform (AccountMenu::showLicensingInformationItem);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return dialog.isShown() && dialog.getTitle() == "Licensing Information"; },
                                      3000));
    pump (200);

    // What the account menu set after asking survives the dialog's posted opening.
    EXPECT_EQ (dialog.margins, juce::BorderSize<int> (90, 50, 50, 50));
    EXPECT_EQ (dialog.getButtonNames(), juce::StringArray ("OK"));
    EXPECT_EQ (viewer.getParentComponent(), &dialog);
    EXPECT_EQ (viewer.getText(), AccountMenu::licensingText());
    EXPECT_EQ (viewer.getWidth(), 880);
    EXPECT_EQ (viewer.getHeight(), 400);
    EXPECT_TRUE (saveScreenshot ("shell-licensing-information"));

    dialog.getButton (0).triggerClick();
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! dialog.isShown(); },
                                      3000));
    EXPECT_NE (viewer.getParentComponent(), &dialog);
    EXPECT_TRUE (dialog.onLayout == nullptr);
}

TEST_F (ShellAccountMenuTest, TheLogWindowItemFollowsTheRealLogWindow)
{
    auto& logWindow = Tazu::getLogWindow (*main);
    const bool before = logWindow.isVisible();
    menu->perform (AccountMenu::showLogWindow);
    EXPECT_NE (logWindow.isVisible(), before);
    auto popup = menu->createMenu();
    for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
        if (it.getItem().itemID == AccountMenu::showLogWindow)
        {
            EXPECT_EQ (it.getItem().isTicked, logWindow.isVisible());
        }
    menu->perform (AccountMenu::showLogWindow);
    EXPECT_EQ (logWindow.isVisible(), before);
}
