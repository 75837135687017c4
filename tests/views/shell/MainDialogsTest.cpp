#include <AppSettings.h>
#include <MainComponent.h>
#include <ViewsFixture.h>
#include <controller/AccountMenu.h>
#include <views/common/GUI_Avatar.h>
#include <views/content/GUI_ContentArea.h>

#include <gtest/gtest.h>

#include <typeinfo>

namespace
{
/** The main component's one dialog and its sign-in form in a window on the private
    display, against the local service. */
class MainDialogs : public ViewsTest::ViewsFixture
{
protected:
    void SetUp() override
    {
        ViewsFixture::SetUp();
        AppSettings::write (settings(), AppSettings::eulaVersion, MainComponent::eulaHash (MainComponent::eulaText()));
        window = std::make_unique<juce::DocumentWindow> ("test", juce::Colours::black, 0, true);
        main = new MainComponent (settings(), mainBehaviour()); // quits recorded
        window->setContentOwned (main, false);
        window->setBounds (0, 0, 1113, 800);
        window->setVisible (true);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        window->clearContentComponent();
        main = nullptr;
        window.reset();
        ViewsFixture::TearDown();
    }

    bool signInThroughForm()
    {
        auto& form = main->getLoginDialog();
        if (! pumpUntil ([&]
                         { return form.isShown(); }))
            return false;
        form.emailField.editor.setText (service().username(), true);
        form.passwordField.editor.setText (service().password(), true);
        form.submitButton.triggerClick();
        return pumpUntil ([&]
                          { return ! main->getContentViews().isEmpty() && ! form.isShown() && main->getContentViews()[0]->isVisible(); },
                          15000);
    }

    bool dialogShows (const juce::String& title)
    {
        return pumpUntil ([&]
                          { return dialog().isShown() && dialog().getTitle() == title; },
                          5000);
    }

    /** A key as the window's peer gets it from the keyboard (Tab moves the focus there). */
    void key (const juce::KeyPress& press)
    {
        ASSERT_NE (window->getPeer(), nullptr);
        window->getPeer()->handleKeyPress (press);
        pump (50);
    }

    static bool isWithin (juce::Component* c, juce::Component& container)
    {
        return c == &container || container.isParentOf (c);
    }

    /** The focused component's class and name, for the failure messages. */
    static std::string focusedName()
    {
        auto* c = juce::Component::getCurrentlyFocusedComponent();
        if (c == nullptr)
            return "nothing";
        return std::string (typeid (*c).name()) + " \"" + c->getName().toStdString() + "\"";
    }

    Tazu::ModalDialog& dialog() { return main->getDialog(); }

    /** The window's content as shown, to the shell's screenshot folder. */
    void saveSnapshot (const juce::String& name)
    {
        const auto file = juce::File (TAZU_SCREENSHOT_DIR).getChildFile (name + ".png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (main->createComponentSnapshot (main->getLocalBounds()), out);
    }

    /** The sign-in form that opens at start, closed, so the dialog is the one on top. */
    bool closeSignInForm()
    {
        auto& form = main->getLoginDialog();
        if (! pumpUntil ([&]
                         { return form.isShown(); }))
            return false;
        form.hide();
        return true;
    }

    std::unique_ptr<juce::DocumentWindow> window;
    MainComponent* main = nullptr;
};

//==============================================================================
// The behaviour's dialogs, as the program opens them.

TEST_F (MainDialogs, ADialogOpensOnlyAfterTheCallerReturnedWithItsPlaceholdersFilled)
{
    ASSERT_TRUE (closeSignInForm());
    juce::Component inside;
    main->addChildComponent (inside);

    std::vector<int> answers;
    main->getBehaviour().show (inside, "Install All?", "Do you want to install all expansions for *{name}*?", "Install required|Install all", [&] (int i)
                               { answers.push_back (i); },
                               false,
                               { { "name", "Welko" } });
    EXPECT_FALSE (dialog().isShown()); // posted, not run inside the call

    ASSERT_TRUE (pumpUntil ([&]
                            { return dialog().isShown(); },
                            5000));
    EXPECT_EQ (dialog().getTitle(), "Install All?");
    EXPECT_EQ (dialog().getMessage(), "Do you want to install all expansions for *Welko*?");
    EXPECT_EQ (dialog().getButtonNames(), juce::StringArray ({ "Install required", "Install all" }));
    EXPECT_TRUE (answers.empty());

    dialog().getButton (1).triggerClick();
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! answers.empty(); },
                            2000));
    EXPECT_EQ (answers, std::vector<int> { 1 });
    EXPECT_FALSE (dialog().isShown());
}

TEST_F (MainDialogs, AConfirmationAsksUnlessItsSettingIsOff)
{
    ASSERT_TRUE (closeSignInForm());
    struct Case
    {
        std::optional<bool> confirmSetting; // absent: not in the file (the first case only)
        std::optional<juce::String> key;
        bool asks;
    };
    const Case cases[] = { { std::nullopt, juce::String ("/confirmDestructive"), true },
                           { true, juce::String ("/confirmDestructive"), true },
                           { false, juce::String ("/confirmDestructive"), false },
                           { false, std::nullopt, true },
                           { false, juce::String(), true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.value_or ("no key") + (c.confirmSetting.has_value() ? (*c.confirmSetting ? " on" : " off") : " absent"));
        if (c.confirmSetting.has_value())
            AppSettings::write (settings(), AppSettings::confirmDestructive, *c.confirmSetting);

        std::vector<int> answers;
        DialogRequest request;
        request.origin = main;
        request.title = "Uninstall";
        request.message = "Really?";
        request.buttons = " Keep | Uninstall ";
        request.onResult = [&] (int i)
        { answers.push_back (i); };
        request.settingKey = c.key;
        main->getBehaviour().showDialog (std::move (request));
        EXPECT_TRUE (answers.empty()) << "a skipped question still answers later, never inside the call";

        if (c.asks)
        {
            ASSERT_TRUE (pumpUntil ([&]
                                    { return dialog().isShown() && dialog().getTitle() == "Uninstall"; },
                                    5000));
            EXPECT_TRUE (answers.empty());
            dialog().getButton (0).triggerClick();
            ASSERT_TRUE (pumpUntil ([&]
                                    { return ! answers.empty(); },
                                    2000));
            EXPECT_EQ (answers, std::vector<int> { 0 });
        }
        else
        {
            ASSERT_TRUE (pumpUntil ([&]
                                    { return ! answers.empty(); },
                                    2000));
            EXPECT_EQ (answers, std::vector<int> { 1 }); // the confirming (last) button
            EXPECT_FALSE (dialog().isShown());
        }
    }
}

TEST_F (MainDialogs, AnErrorIsTitledErrorWithOk)
{
    ASSERT_TRUE (closeSignInForm());
    main->getBehaviour().showError (*main, "Could not move *folder*");
    ASSERT_TRUE (pumpUntil ([&]
                            { return dialog().isShown(); },
                            5000));
    EXPECT_EQ (dialog().getTitle(), "Error");
    EXPECT_EQ (dialog().getMessage(), "Could not move *folder*");
    EXPECT_EQ (dialog().getButtonNames(), juce::StringArray ({ "OK" }));
    dialog().getButton (0).triggerClick(); // no action: nothing to call
    EXPECT_TRUE (pumpUntil ([&]
                            { return ! dialog().isShown(); },
                            2000));
}

TEST_F (MainDialogs, ViewsRebuiltWhileADialogIsShownStayBelowItsOverlay)
{
    ASSERT_TRUE (signInThroughForm());
    auto& m = *main;
    m.getAccountMenu().perform (AccountMenu::showLicensingInformationItem);
    ASSERT_TRUE (dialogShows ("Licensing Information"));

    // The catalogue arrives again while the dialog is open: the views are made anew and
    // the avatar brought to the front.
    juce::Component::SafePointer<GUI_ContentArea> before (m.getContentViews()[0]);
    m.sendActionMessage ("load_data");
    ASSERT_TRUE (pumpUntil ([&]
                            { return before == nullptr && ! m.getContentViews().isEmpty() && m.getContentViews()[0]->isVisible(); },
                            30000));
    pump (200);
    ASSERT_TRUE (dialog().isShown());

    EXPECT_EQ (m.getChildren().getLast(), &dialog().getWrapper()) << "the overlay is the topmost child";
    const auto avatarCentre = m.getAvatar().getBounds().getCentre();
    EXPECT_TRUE (isWithin (m.getComponentAt (avatarCentre), dialog().getWrapper())) << "the avatar takes clicks through the dialog";
    const auto contentPoint = m.getContentViews()[0]->getBounds().getTopLeft() + juce::Point<int> (20, 20);
    EXPECT_TRUE (isWithin (m.getComponentAt (contentPoint), dialog().getWrapper())) << "a new view takes clicks through the dialog";
    EXPECT_TRUE (isWithin (juce::Component::getCurrentlyFocusedComponent(), dialog().getWrapper())) << focusedName();

    dialog().getButton (0).triggerClick();
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! dialog().isShown(); }));
    EXPECT_EQ (m.getComponentAt (avatarCentre), &m.getAvatar()) << "closed, the avatar is reachable again";
}

TEST_F (MainDialogs, ADialogThatReplacesTheLicensingInformationGetsNeitherItsViewerNorItsLayout)
{
    ASSERT_TRUE (signInThroughForm());
    auto& m = *main;
    m.getAccountMenu().perform (AccountMenu::showLicensingInformationItem);
    ASSERT_TRUE (dialogShows ("Licensing Information"));
    ASSERT_EQ (m.getEulaViewer().getParentComponent(), &dialog());

    // A download failure replaces it; then a question with two buttons.
    m.errorReported ("Failed to download \"Farnholt Tape Kits\".");
    ASSERT_TRUE (dialogShows ("Error"));
    EXPECT_EQ (m.getEulaViewer().getParentComponent(), nullptr) << "the viewer stays lent to the next dialog";
    m.showDialog ("Question", "Go on?", "No|Yes");
    ASSERT_TRUE (dialogShows ("Question"));
    pump (100);
    saveSnapshot ("shell-question-after-licensing");
    EXPECT_EQ (m.getEulaViewer().getParentComponent(), nullptr);
    EXPECT_LT (dialog().getHeight(), m.getHeight() - 400) << "sized without the licence text";
    EXPECT_GT (dialog().getButton (1).getWidth(), 50) << "the confirming button has no size";
    EXPECT_EQ (dialog().getButton (1).getWidth(), dialog().getButton (0).getWidth());
    EXPECT_EQ (dialog().getButton (1).getHeight(), 35);
    dialog().getButton (1).triggerClick();
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! dialog().isShown(); }));

    // The licensing information still shows its text when opened again.
    m.getAccountMenu().perform (AccountMenu::showLicensingInformationItem);
    ASSERT_TRUE (dialogShows ("Licensing Information"));
    EXPECT_EQ (m.getEulaViewer().getParentComponent(), &dialog());
    dialog().getButton (0).triggerClick();
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! dialog().isShown(); }));
    EXPECT_EQ (m.getEulaViewer().getParentComponent(), nullptr);
}

TEST_F (MainDialogs, TabAndReturnBehindTheSignInFormNeverReachTheAvatar)
{
    auto& form = main->getLoginDialog();
    ASSERT_TRUE (pumpUntil ([&]
                            { return form.isShown(); }));
    form.emailField.editor.clear();

    // A click on an empty spot of the form focuses the form itself; then Tab, Return.
    form.grabKeyboardFocus();
    pump (50);
    for (int i = 0; i < 4; ++i)
    {
        key (juce::KeyPress (juce::KeyPress::tabKey));
        ASSERT_TRUE (isWithin (juce::Component::getCurrentlyFocusedComponent(), form.getWrapper()))
            << "Tab " << i + 1 << " left the form for " << focusedName();
    }
    key (juce::KeyPress (juce::KeyPress::returnKey));
    pump (200);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "the hidden avatar's account menu opened";
    EXPECT_TRUE (pumpUntil ([&]
                            { return form.errorBox.isVisible(); },
                            3000))
        << "Return submits the form";
}

TEST_F (MainDialogs, TheAccountMenuOpensWithinTheWindowBesideTheAvatar)
{
    ASSERT_TRUE (signInThroughForm());
    auto& m = *main;
    m.showAccountMenu();
    ASSERT_TRUE (pumpUntil ([]
                            { return juce::Component::getCurrentlyModalComponent() != nullptr; },
                            3000));
    auto* menu = juce::Component::getCurrentlyModalComponent();
    pump (100);
    const auto menuArea = menu->getScreenBounds();
    const auto windowArea = m.getScreenBounds();
    EXPECT_TRUE (windowArea.contains (menuArea)) << menuArea.toString() << " is not within " << windowArea.toString();
    EXPECT_GE (menuArea.getY(), m.getAvatar().getScreenBounds().getBottom() - 1) << "below the avatar";
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpUntil ([]
                            { return juce::Component::getCurrentlyModalComponent() == nullptr; },
                            3000));
    EXPECT_EQ (m.getAvatar().getState(), juce::Button::buttonNormal);
}
} // namespace
