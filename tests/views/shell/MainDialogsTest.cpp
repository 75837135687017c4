/*
 * Checks the main component's dialogs, sign-in form and account menu by running the message loop
 * and looking at what is shown. Each test opens a new window in SetUp, then either closes the
 * sign-in form or signs in through it before doing anything else. What a test triggers mostly
 * takes effect in a later turn of the loop, so nearly every step is followed by a wait on a
 * visible result. One message dialog object serves all messages and is only given new contents, so
 * its title and buttons tell which message is up.
 */
#include "MainWindowFixture.h"
#include <MainComponent.h>
#include <MainParts.h>
#include <SettingsKeys.h>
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
class MainDialogs : public ShellTest::MainWindowFixture
{
protected:
    // The base fixture goes first because open() already writes to its settings. That write marks
    // the licence agreement as accepted, so the sign-in form is what the tests meet at the start.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        open();
    }

    /** A key as the window's peer gets it from the keyboard (Tab moves the focus there). */
    void key (const juce::KeyPress& press)
    {
        // A failed assertion here returns from this helper only; the calling test goes on.
        ASSERT_NE (window->getPeer(), nullptr);
        window->getPeer()->handleKeyPress (press);
        pump (50);
    }

    // The container itself counts as within, which isParentOf() alone would deny. A null component
    // is never within, so a check on the focused component also fails when nothing has the focus.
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
        // Dereferencing the pointer makes typeid give the component's actual class; the pointer's
        // own type would read the same for every component.
        return std::string (typeid (*c).name()) + " \"" + c->getName().toStdString() + "\"";
    }

    /** The window's content as shown, to the shell's screenshot folder. */
    void saveSnapshot (const juce::String& name)
    {
        const auto file = juce::File (TAZU_SCREENSHOT_DIR).getChildFile (name + ".png");
        file.getParentDirectory().createDirectory();
        // FileOutputStream writes on at the end of an existing file, so a picture left by an
        // earlier run has to go first or the new one would be appended to it.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (main->createComponentSnapshot (main->getLocalBounds()), out);
    }
};

//==============================================================================
// The behaviour's dialogs, as the program opens them.

TEST_F (MainDialogs, ADialogOpensOnlyAfterTheCallerReturnedWithItsPlaceholdersFilled)
{
    ASSERT_TRUE (closeSignInForm());
    // Added as a child but not made visible. It is local to the test, so it is destroyed, and
    // taken out of the main component, before TearDown destroys the window.
    juce::Component inside;
    main->addChildComponent (inside);

    std::vector<int> answers;
    main->getBehaviour().show (inside, "Install All?", "Do you want to install all expansions for *{name}*?", "Install required|Install all", [&] (int i)
                               { answers.push_back (i); },
                               false,
                               { { "name", "Welko" } });
    EXPECT_FALSE (dialogIsShown()); // posted, not run inside the call

    ASSERT_TRUE (pumpUntil ([&]
                            { return dialogIsShown(); },
                            5000));
    EXPECT_EQ (dialog().getTitle(), "Install All?");
    EXPECT_EQ (dialog().getMessage(), "Do you want to install all expansions for *Welko*?");
    EXPECT_EQ (dialog().getButtonNames(), juce::StringArray ({ "Install required", "Install all" }));
    EXPECT_TRUE (answers.empty());

    // triggerClick() posts the click, so the answer is there only after the loop has run. Button 1
    // is the second name in "Install required|Install all", hence the expected answer 1.
    dialog().getButton (1).triggerClick();
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! answers.empty(); },
                            2000));
    EXPECT_EQ (answers, std::vector<int> { 1 });
    EXPECT_FALSE (dialogIsShown());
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
    // The order matters: the setting written by one case stays for the next and is never removed,
    // so the case without it must come first. Only the third case skips the question, as its
    // setting is off and the request names it. The last two leave the setting off but give no key
    // or an empty one, and the question must still be asked.
    const Case cases[] = { { std::nullopt, juce::String ("/confirmDestructive"), true },
                           { true, juce::String ("/confirmDestructive"), true },
                           { false, juce::String ("/confirmDestructive"), false },
                           { false, std::nullopt, true },
                           { false, juce::String(), true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.value_or ("no key") + (c.confirmSetting.has_value() ? (*c.confirmSetting ? " on" : " off") : " absent"));
        if (c.confirmSetting.has_value())
            Tazu::Settings::write (settings(), Tazu::Settings::confirmDestructive, *c.confirmSetting);

        // A new list for each case, which the callback fills by reference. Both branches below
        // wait for the answer before the list goes out of scope.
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
                                    { return dialogIsShown() && dialog().getTitle() == "Uninstall"; },
                                    5000));
            EXPECT_TRUE (answers.empty());
            // Pressing the first button gives 0, while a skipped question answers 1, so the two
            // ways to an answer can't be mistaken for each other.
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
            EXPECT_FALSE (dialogIsShown());
        }
    }
}

TEST_F (MainDialogs, AnErrorIsTitledErrorWithOk)
{
    ASSERT_TRUE (closeSignInForm());
    // The asterisks must come through as they are; the message is compared with the same text
    // below.
    main->getBehaviour().showError (*main, "Could not move *folder*");
    ASSERT_TRUE (pumpUntil ([&]
                            { return dialogIsShown(); },
                            5000));
    EXPECT_EQ (dialog().getTitle(), "Error");
    EXPECT_EQ (dialog().getMessage(), "Could not move *folder*");
    EXPECT_EQ (dialog().getButtonNames(), juce::StringArray ({ "OK" }));
    dialog().getButton (0).triggerClick(); // no action: nothing to call
    EXPECT_TRUE (pumpUntil ([&]
                            { return ! dialogIsShown(); },
                            2000));
}

TEST_F (MainDialogs, ViewsRebuiltWhileADialogIsShownStayBelowItsOverlay)
{
    ASSERT_TRUE (signInThroughForm());
    auto& m = *main;
    ASSERT_TRUE (pickAccountMenuItem ("Show Licensing Information"));
    ASSERT_TRUE (dialogShows ("Licensing Information"));

    // The catalogue arrives again while the dialog is open: the views are made anew and
    // the avatar brought to the front.
    juce::Component::SafePointer<GUI_ContentArea> before (MainParts::contentViews (m)[0]);
    // sendActionMessage() only posts the message, so the old views still exist when it returns.
    m.sendActionMessage ("load_data");
    // The SafePointer turns null once the old view is deleted, which tells a rebuilt view from the
    // one that was there before. The test for an empty list has to come before the access to
    // element 0, since the list may be empty in between.
    ASSERT_TRUE (pumpUntil ([&]
                            { return before == nullptr && ! MainParts::contentViews (m).isEmpty() && MainParts::contentViews (m)[0]->isVisible(); },
                            30000));
    pump (200);
    ASSERT_TRUE (dialogIsShown());

    // Children are kept from back to front, so the last one is drawn on top and is the first to be
    // offered a click.
    EXPECT_EQ (m.getChildren().getLast(), &dialog().getWrapper()) << "the overlay is the topmost child";
    // getBounds() is relative to the parent, so this point and the one below fit getComponentAt()
    // only while the avatar and the views are direct children of the main component.
    // getComponentAt() returns the deepest component that would take a click, hence the check for
    // anything within the wrapper.
    const auto avatarCentre = MainParts::avatar (m).getBounds().getCentre();
    EXPECT_TRUE (isWithin (m.getComponentAt (avatarCentre), dialog().getWrapper())) << "the avatar takes clicks through the dialog";
    const auto contentPoint = MainParts::contentViews (m)[0]->getBounds().getTopLeft() + juce::Point<int> (20, 20);
    EXPECT_TRUE (isWithin (m.getComponentAt (contentPoint), dialog().getWrapper())) << "a new view takes clicks through the dialog";
    EXPECT_TRUE (isWithin (juce::Component::getCurrentlyFocusedComponent(), dialog().getWrapper())) << focusedName();

    dialog().getButton (0).triggerClick();
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! dialogIsShown(); }));
    EXPECT_EQ (m.getComponentAt (avatarCentre), &MainParts::avatar (m)) << "closed, the avatar is reachable again";
}

TEST_F (MainDialogs, ADialogThatReplacesTheLicensingInformationGetsNeitherItsViewerNorItsLayout)
{
    ASSERT_TRUE (signInThroughForm());
    auto& m = *main;
    ASSERT_TRUE (pickAccountMenuItem ("Show Licensing Information"));
    ASSERT_TRUE (dialogShows ("Licensing Information"));
    // Kept through all the dialogs below: the same object must lose its parent when another
    // message replaces the licensing text and be back in the dialog when that is opened again.
    auto* viewer = inDialog<Tazu::MarkdownViewerComponent>();
    ASSERT_NE (viewer, nullptr) << "no licensing text in the dialog";
    ASSERT_EQ (viewer->getParentComponent(), &dialog());

    // A download failure replaces it; then a question with two buttons.
    m.errorReported ("Failed to download \"Farnholt Tape Kits\".");
    // No button was pressed, so the error takes over a dialog that is still shown. Waiting for the
    // title matters here, as waiting for a shown dialog would succeed at once.
    ASSERT_TRUE (dialogShows ("Error"));
    EXPECT_EQ (viewer->getParentComponent(), nullptr) << "the viewer stays lent to the next dialog";
    m.showDialog ("Question", "Go on?", "No|Yes");
    ASSERT_TRUE (dialogShows ("Question"));
    pump (100);
    saveSnapshot ("shell-question-after-licensing");
    EXPECT_EQ (viewer->getParentComponent(), nullptr);
    // The content is no higher than the 800 pixel window, so the limit is 400 pixels at most.
    EXPECT_LT (dialog().getHeight(), m.getHeight() - 400) << "sized without the licence text";
    EXPECT_GT (dialog().getButton (1).getWidth(), 50) << "the confirming button has no size";
    EXPECT_EQ (dialog().getButton (1).getWidth(), dialog().getButton (0).getWidth());
    EXPECT_EQ (dialog().getButton (1).getHeight(), 35);
    dialog().getButton (1).triggerClick();
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! dialogIsShown(); }));

    // The licensing information still shows its text when opened again.
    ASSERT_TRUE (pickAccountMenuItem ("Show Licensing Information"));
    ASSERT_TRUE (dialogShows ("Licensing Information"));
    EXPECT_EQ (viewer->getParentComponent(), &dialog());
    dialog().getButton (0).triggerClick();
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! dialogIsShown(); }));
    EXPECT_EQ (viewer->getParentComponent(), nullptr);
}

TEST_F (MainDialogs, TheEndOfANoticeNeverClosesTheMessageOrQuestionItCovered)
{
    ASSERT_TRUE (closeSignInForm());
    auto& m = *main;
    struct Case
    {
        const char* what;
        bool error; // a failed download's error, else a question with an action
        const char* start; // the notice's opening message
        const char* notice; // its dialog's title; null: the notice ends before it opens
        const char* end;
    };
    for (const auto& c : { Case { "an installer's notice over an error", true, "install:start:Farnholt 1.0.0", "Install", "install:finished" },
                           Case { "the first run's notice with its bar", false, "firstrun:start", "First Run", "firstrun:end" },
                           Case { "a quick installer", true, "install:start:Quick 1.0", nullptr, "install:finished" },
                           Case { "a short scan", false, "install:start:Quick 1.0", nullptr, "verifycontent:ok" } })
    {
        SCOPED_TRACE (c.what);
        // No button has the index -1, so it stands for a question not answered yet.
        int answered = -1;
        const juce::String title (c.error ? "Error" : "Question");
        if (c.error)
            m.errorReported ("Failed to download \"Farnholt Tape Kits\".");
        else
            m.showDialog ("Question", "Go on?", "No|Yes", [&] (int index)
                          { answered = index; });
        ASSERT_TRUE (dialogShows (title));

        // Called directly, the message is handled before the next line. With no notice to wait
        // for, start and end follow each other without a turn of the message loop, so nothing the
        // start posted has run when the end arrives.
        m.actionListenerCallback (c.start);
        if (c.notice != nullptr)
        {
            ASSERT_TRUE (dialogShows (c.notice));
        }
        m.actionListenerCallback (c.end);
        // Lets what both messages posted run first; a late closing of the dialog would otherwise
        // go unnoticed.
        ASSERT_TRUE (TazuTest::pumpPastPosted());

        // Recorded as a failure without leaving the test, so the remaining cases still run.
        if (! dialogIsShown())
        {
            ADD_FAILURE() << "the end of the notice closed the " << title;
            continue;
        }
        EXPECT_EQ (dialog().getTitle(), title);
        EXPECT_EQ (dialog().getMessage(), c.error ? "Failed to download \"Farnholt Tape Kits\"." : "Go on?");
        EXPECT_EQ (dialog().getButtonNames(), c.error ? juce::StringArray ({ "OK" }) : juce::StringArray ({ "No", "Yes" }));
        EXPECT_EQ (inDialog<juce::ProgressBar>(), nullptr) << "the notice's bar stayed in the dialog";
        // The error's single "OK" gives 0; "No" and "Yes" give 1, the index the question's action
        // must receive below.
        const auto last = dialog().getButtonNames().size() - 1;
        EXPECT_GT (dialog().getButton (last).getWidth(), 50);
        EXPECT_EQ (dialog().getButton (last).getHeight(), 35);

        dialog().getButton (last).triggerClick();
        ASSERT_TRUE (pumpUntil ([&]
                                { return ! dialogIsShown(); }));
        if (! c.error)
        {
            EXPECT_EQ (answered, 1) << "the question's action was lost";
        }
    }
}

TEST_F (MainDialogs, TabAndReturnBehindTheSignInFormNeverReachTheAvatar)
{
    ASSERT_NE (waitForForm(), nullptr);
    // The local name hides the method from its own initialiser on, so the call needs this->.
    auto& form = *this->form();
    form.emailField.editor.clear();

    // A click on an empty spot of the form focuses the form itself; then Tab, Return.
    form.grabKeyboardFocus();
    pump (50);
    for (int i = 0; i < 4; ++i)
    {
        key (juce::KeyPress (juce::KeyPress::tabKey));
        // Checked after each Tab, as the focus could leave the form and come back within the four
        // presses. The wrapper is the limit, so anything inside it may take the focus.
        ASSERT_TRUE (isWithin (juce::Component::getCurrentlyFocusedComponent(), form.getWrapper()))
            << "Tab " << i + 1 << " left the form for " << focusedName();
    }
    key (juce::KeyPress (juce::KeyPress::returnKey));
    pump (200);
    // Returns true if a menu was open, and closes it as well, so a failure here leaves no menu
    // over the next check.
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
    // The open menu is the current modal component, which is how it is found here and how its
    // closing is noticed below.
    ASSERT_TRUE (pumpUntil ([]
                            { return juce::Component::getCurrentlyModalComponent() != nullptr; },
                            3000));
    auto* menu = juce::Component::getCurrentlyModalComponent();
    pump (100);
    // Both areas are taken in screen coordinates, so they compare whatever parent the menu has.
    const auto menuArea = menu->getScreenBounds();
    const auto windowArea = m.getScreenBounds();
    EXPECT_TRUE (windowArea.contains (menuArea)) << menuArea.toString() << " is not within " << windowArea.toString();
    // One pixel of overlap is allowed: with the avatar's bottom at 90, the menu may start at 89.
    EXPECT_GE (menuArea.getY(), MainParts::avatar (m).getScreenBounds().getBottom() - 1) << "below the avatar";
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpUntil ([]
                            { return juce::Component::getCurrentlyModalComponent() == nullptr; },
                            3000));
    // Read only after the menu has gone; the button must not stay drawn as pressed or hovered.
    EXPECT_EQ (MainParts::avatar (m).getState(), juce::Button::buttonNormal);
}
} // namespace
