/*
 * Exercises the account menu with a real main component on the desktop and a local test service
 * behind it. Set-up stores the licence as accepted, builds the component and waits for the sign-in
 * form, so a test starts from a settled screen. One test presses an item in the main component's
 * own menu and follows the licensing text into its dialog and out again; the other drives a second
 * menu directly and compares its tick with the log window. Dialogs open through posted messages,
 * so checks on them wait while the message loop is pumped.
 */
#include "ControllerFixture.h"

#include "MainComponent.h"
#include "controller/AccountMenu.h"
#include <SettingsKeys.h>

#include <LoggingWindow.h>
#include <MarkdownViewer.h>
#include <MenuItemPress.h>
#include <ModalDialog.h>
#include <ModalLogin.h>

namespace
{
/** Whether a sign-in form below the component is shown. */
bool signInFormShown (const juce::Component& parent)
{
    // Depth first: a form that exists but is not shown does not end the search, which goes on
    // through its children and siblings. The component passed in is not tested itself.
    for (auto* child : parent.getChildren())
    {
        if (auto* form = dynamic_cast<Tazu::ModalLogin*> (child); form != nullptr && form->isShown())
            return true;
        if (signInFormShown (*child))
            return true;
    }
    return false;
}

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
        // Written before the main component is built from these settings. The hash is worked out
        // from the current text, so a changed licence text needs no change here.
        Tazu::Settings::write (*settings, Tazu::Settings::eulaVersion, MainComponent::eulaHash (MainComponent::eulaText()));

        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); // as the program does
        main = std::make_unique<MainComponent> (*settings);
        main->setSize (1280, 800);
        main->addToDesktop (0);
        main->setVisible (true);
        // The session flow settles at the sign-in form.
        ASSERT_TRUE (TazuTest::pumpUntil ([this]
                                          { return signInFormShown (*main); },
                                          30000))
            << "the sign-in form did not show";

        // A menu of the test's own beside the main component's, with a dialog and viewer
        // of its own: the main component's are looked at through its avatar's menu.
        menu = std::make_unique<AccountMenu> (*main, main->getBehaviour(), *main, ownDialog, ownViewer, Tazu::getLogWindow (*main));
    }

    void TearDown() override
    {
        // Reverse order of building: the menu was made from the main component, and that from the
        // settings. This also runs after a failed SetUp, when some pointers are still null, which
        // reset() allows.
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
        // A FileOutputStream writes at the end of an existing file, so an image from an earlier
        // run would stay in front of the new one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (main->createComponentSnapshot (main->getLocalBounds()), out);
    }

    // Declared first and so destroyed last, after all that may still talk to it.
    TazuService::TestService service;
    GUI_LookAndFeel lookAndFeel;
    std::unique_ptr<Tazu::JsonFile> settings;
    std::unique_ptr<MainComponent> main;
    Tazu::ModalDialog ownDialog { {}, {}, {} };
    Tazu::MarkdownViewerComponent ownViewer;
    std::unique_ptr<AccountMenu> menu;

    /** The main component's message dialog while it is shown, else null. */
    Tazu::ModalDialog* mainDialog()
    {
        // Other modals can be open, ownDialog among them, so the ID and the parent must both
        // match.
        for (auto* modal : Tazu::Modal::getOpenModals())
            if (auto* d = dynamic_cast<Tazu::ModalDialog*> (modal); d != nullptr && d->getComponentID() == MainComponent::dialogId && main->isParentOf (d))
                return d;
        return nullptr;
    }
};
} // namespace

TEST_F (ShellAccountMenuTest, LicensingInformationInTheMainComponentsDialog)
{
    main->showAccountMenu();
    ASSERT_TRUE (TazuTest::pumpUntil ([]
                                      { return juce::Component::getCurrentlyModalComponent() != nullptr; },
                                      3000));
    ASSERT_TRUE (TazuTest::pressMenuItem ("Show Licensing Information"));
    // The dialog may not exist yet while this polls, so null is tested before the title.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return mainDialog() != nullptr && mainDialog()->getTitle() == "Licensing Information"; },
                                      3000));
    pump (200);
    auto& dialog = *mainDialog();
    Tazu::MarkdownViewerComponent* found = nullptr;
    for (auto* child : dialog.getChildren())
        if (auto* v = dynamic_cast<Tazu::MarkdownViewerComponent*> (child))
            found = v;
    ASSERT_NE (found, nullptr) << "no licensing text in the dialog";
    auto& viewer = *found;

    // What the account menu set after asking survives the dialog's posted opening.
    EXPECT_EQ (dialog.margins, juce::BorderSize<int> (90, 50, 50, 50));
    EXPECT_EQ (dialog.getButtonNames(), juce::StringArray ("OK"));
    EXPECT_EQ (viewer.getParentComponent(), &dialog);
    EXPECT_EQ (viewer.getText(), AccountMenu::licensingText());
    // The window is 1280 x 800, so 880 x 400 is 400 less each way.
    EXPECT_EQ (viewer.getWidth(), 880);
    EXPECT_EQ (viewer.getHeight(), 400);
    EXPECT_TRUE (saveScreenshot ("shell-licensing-information"));

    dialog.getButton (0).triggerClick();
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! dialog.isShown(); },
                                      3000));
    // The viewer and the layout callback must both be gone from the dialog, or its next message
    // would still carry them.
    EXPECT_NE (viewer.getParentComponent(), &dialog);
    EXPECT_TRUE (dialog.onLayout == nullptr);
}

TEST_F (ShellAccountMenuTest, TheLogWindowItemFollowsTheRealLogWindow)
{
    auto& logWindow = Tazu::getLogWindow (*main);
    const bool before = logWindow.isVisible();
    menu->perform (AccountMenu::showLogWindow);
    EXPECT_NE (logWindow.isVisible(), before);
    // Built after the switch, since a menu item holds its tick as a plain flag set when the item
    // is made.
    auto popup = menu->createMenu();
    for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
        if (it.getItem().itemID == AccountMenu::showLogWindow)
        {
            EXPECT_EQ (it.getItem().isTicked, logWindow.isVisible());
        }
    // Performing the item twice must lead back to the starting state, whichever that was.
    menu->perform (AccountMenu::showLogWindow);
    EXPECT_EQ (logWindow.isVisible(), before);
}
