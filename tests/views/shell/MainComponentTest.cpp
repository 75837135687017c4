/*
 * Runs a whole main component against the local content service and checks its layout, the
 * switching of views, its action messages, dialogs, sign-in and quitting. A typical test opens the
 * component, signs in through the form, sends an action string or calls a method, and pumps the
 * message loop until the effect shows. The message dialog is one component used again and again,
 * so a test hides or answers it before expecting the next. Quit requests are recorded in
 * quitCodes() and do not end the process, and faults added to the service produce the error cases.
 * The loading screen and the catalogue state have tests of their own that do without the main
 * component.
 */
#include "MainWindowFixture.h"
#include <GUI_LoadingScreen.h>
#include <Logging.h>
#include <MainComponent.h>
#include <MainParts.h>
#include <SettingsKeys.h>
#include <ViewsFixture.h>
#include <platform/KnownFolders.h>
#include <views/common/GUI_Avatar.h>
#include <views/content/GUI_ContentArea.h>
#include <views/settings/GUI_SettingsFrame.h>
#include <views/sidebar/GUI_Sidebar.h>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace
{
/** A MainComponent in a window on the private display, against the local service. */
class MainComponentTest : public ShellTest::MainWindowFixture
{
protected:
    /** Waits until the start-up scans have given every product a state. */
    bool waitForStates()
    {
        // One product still in the unknown state keeps the wait going. With no products the
        // condition holds at once, so the catalogue must have been loaded before this is called.
        auto& manager = main->getProductManager();
        return pumpUntil ([&]
                          {
                              for (auto id : manager.getProductIds())
                                  if (manager.getProduct (id).status.load() == product::Instance::unknown)
                                      return false;
                              return true; },
                          20000);
    }

    /** The progress bar lent to the message dialog; null while it is not. */
    juce::ProgressBar* progressBar() { return inDialog<juce::ProgressBar>(); }

    /** The share a progress bar shows, as it tells assistive technology. */
    static double progressOf (juce::ProgressBar& bar)
    {
        // The value is read through the accessibility interface. JUCE gives a handler just to a
        // component inside a window, so the bar has to be in the open dialog when this is called.
        // The -1 lies outside the range of a share, so the caller's comparison fails as well.
        auto* handler = bar.getAccessibilityHandler();
        if (handler == nullptr || handler->getValueInterface() == nullptr)
        {
            ADD_FAILURE() << "the progress bar tells no value";
            return -1.0;
        }
        return handler->getValueInterface()->getCurrentValue();
    }
};

//==============================================================================
TEST_F (MainComponentTest, LaysOutTheSidebarAndTheContentRectangle)
{
    auto& m = open();
    ASSERT_TRUE (signInThroughForm());

    m.setSize (1113, 800);
    EXPECT_EQ (MainParts::sidebar (m).getBounds(), juce::Rectangle<int> (0, 0, 168, 800));
    // The sidebar takes 168 pixels. The content starts 28 below the top and leaves 14 free at the
    // right and the bottom: 1113 - 168 - 14 = 931 and 800 - 28 - 14 = 758.
    const juce::Rectangle<int> content (168, 28, 931, 758);
    ASSERT_EQ (MainParts::contentViews (m).size(), 3);
    // Views that are hidden at the moment have the rectangle too, so switching needs no new
    // layout.
    for (auto* view : MainParts::contentViews (m))
        EXPECT_EQ (view->getBounds(), content);
    ASSERT_NE (MainParts::queueView (m), nullptr);
    EXPECT_EQ (MainParts::queueView (m)->getBounds(), content);
    EXPECT_EQ (MainParts::settingsFrame (m).getBounds(), content);
    EXPECT_EQ (MainParts::loadingScreen (m).getBounds(), content);
    EXPECT_EQ (MainParts::avatar (m).getBounds(), juce::Rectangle<int> (1008, 21, 49, 49)) << "placed by its top-right corner";
    // JUCE paints the children in order, so the last one lies on top.
    EXPECT_EQ (m.getChildren().getLast(), &MainParts::avatar (m)) << "the avatar stays on top of the views";

    m.setSize (100, 30); // narrower than the sidebar: nothing below zero
    EXPECT_EQ (MainParts::sidebar (m).getBounds(), juce::Rectangle<int> (0, 0, 100, 30));
    // Width and height would come out as 100 - 100 - 14 and 30 - 28 - 14, both negative, and are
    // held at zero.
    EXPECT_EQ (MainParts::settingsFrame (m).getBounds(), juce::Rectangle<int> (100, 28, 0, 0));
}

// The index passed to showView() selects a family's view from 0 up, the queue with -1 and the
// settings with -2. An index past the last family shows the loading screen.
TEST_F (MainComponentTest, ShowViewRefusesToLeaveTheSettingsWhileALibraryFolderIsMissing)
{
    auto& m = open();
    ASSERT_TRUE (signInThroughForm());
    auto& manager = m.getProductManager();
    const auto families = manager.getFamilies();
    ASSERT_EQ (families.size(), 3u);

    m.showView (-2);
    EXPECT_TRUE (MainParts::settingsFrame (m).isVisible());

    juce::String family;
    // Takes the first family that has a content folder, since a missing folder means something
    // just for such a family. The second condition keeps the first match.
    for (const auto& f : families)
        if (manager.hasContentFolder (f) && family.isEmpty())
            family = f;
    ASSERT_TRUE (family.isNotEmpty());
    const auto goodFolder = manager.getLibraryFolderOf (family);
    // Below a file: no job can create it meanwhile.
    manager.setLibraryFolder (family, dataFile ("settings.json").getChildFile ("library"), false);

    // Both ways out of the settings are tried, a family's view and the queue.
    for (const int index : { 0, -1 })
    {
        // Hidden first, so that the check below sees a dialog of this round and not the one left
        // from the last.
        hideDialog();
        m.showView (index);
        ASSERT_TRUE (dialogShows ("Error")) << index << " [" << dialog().getTitle() << "] settings " << MainParts::settingsFrame (m).isVisible() << " available " << manager.isContentFolderAvailable (family) << " " << family;
        EXPECT_EQ (dialog().getMessage(), "Please set a valid library folder for " + family);
        EXPECT_TRUE (MainParts::settingsFrame (m).isVisible());
        for (auto* view : MainParts::contentViews (m))
            EXPECT_FALSE (view->isVisible());
        EXPECT_FALSE (MainParts::queueView (m)->isVisible());
    }

    hideDialog();
    m.showView (-2); // choosing the settings again is never refused
    // Dialogs open from a posted message, so a refusal would need this time to show.
    pump (100);
    EXPECT_FALSE (dialogIsShown());

    // With the good folder back, the same call that was refused above goes through.
    manager.setLibraryFolder (family, goodFolder, false);
    m.showView (0);
    EXPECT_TRUE (MainParts::contentViews (m)[0]->isVisible());
    EXPECT_FALSE (MainParts::settingsFrame (m).isVisible());
    EXPECT_FALSE (MainParts::loadingScreen (m).isVisible());

    m.showView (-1);
    EXPECT_TRUE (MainParts::queueView (m)->isVisible());
    EXPECT_FALSE (MainParts::contentViews (m)[0]->isVisible());

    m.showView (3); // beyond the three families: the loading screen
    EXPECT_TRUE (MainParts::loadingScreen (m).isVisible());
    EXPECT_FALSE (MainParts::queueView (m)->isVisible());
    for (auto* view : MainParts::contentViews (m))
        EXPECT_FALSE (view->isVisible());
}

//==============================================================================
TEST_F (MainComponentTest, EachActionMessageHasItsEffect)
{
    auto& m = open();
    ASSERT_TRUE (signInThroughForm());
    // Any existing library folder will do; it is used in the text of the permission message
    // further down.
    const auto folder = m.getProductManager().getLibraryFolderOf (m.getProductManager().getFamilies()[0]).getFullPathName();

    m.actionListenerCallback ("install:start:Welko 2.4.1");
    ASSERT_TRUE (dialogShows ("Install"));
    EXPECT_EQ (dialog().getMessage(), "Installing Welko 2.4.1");
    // A notice without buttons cannot be dismissed by the user, so the "finished" message has to
    // close it.
    EXPECT_TRUE (dialog().getButtonNames().isEmpty());
    m.actionListenerCallback ("install:finished");
    EXPECT_FALSE (dialogIsShown());

    // A notice that ends before its dialog opened stays closed, a question does not.
    m.actionListenerCallback ("install:start:Quick 1.0");
    // The question replaces the install notice before either has opened. The "finished" message
    // that follows may withdraw its own notice, but not the question that took its place.
    m.showDialog ("Question", "Still asked?", "No|Yes");
    m.actionListenerCallback ("install:finished");
    ASSERT_TRUE (dialogShows ("Question"));
    hideDialog();
    // Start and end arrive in the same turn of the message loop, before the notice could open. It
    // must not appear afterwards, when nothing would be left to close it.
    m.actionListenerCallback ("firstrun:start");
    m.actionListenerCallback ("firstrun:end");
    pump (200);
    EXPECT_FALSE (dialogIsShown());

    m.actionListenerCallback ("firstrun:start");
    ASSERT_TRUE (dialogShows ("First Run"));
    EXPECT_EQ (dialog().getMessage(), "Checking existing expansions, please wait a moment.");
    auto* bar = progressBar();
    ASSERT_NE (bar, nullptr) << "no progress bar in the dialog";
    EXPECT_EQ (bar->getParentComponent(), &dialog());
    EXPECT_EQ (bar->getBounds().getWidth(), 400);
    EXPECT_EQ (bar->getBounds().getHeight(), 25);
    m.actionListenerCallback ("firstrun:status:0.25");
    EXPECT_DOUBLE_EQ (progressOf (*bar), 0.25);
    m.actionListenerCallback ("firstrun:status:no number");
    // Text that is no number reads as zero; the bar does not keep its last value of 0.25.
    EXPECT_DOUBLE_EQ (progressOf (*bar), 0.0);
    m.actionListenerCallback ("firstrun:end");
    EXPECT_FALSE (dialogIsShown());
    // The bar is taken out of the dialog, which would otherwise show it again with the next
    // message.
    EXPECT_EQ (bar->getParentComponent(), nullptr);

    const auto text = "Failed to download *Welko Deep Pads*.\n\nTazu Dorvo can not create files in *" + folder + "*.";
    // The message has three parts divided by colons: the kind, the folder and the text. The text
    // has to arrive whole, with its line breaks and asterisks.
    m.actionListenerCallback ("permission_error:" + folder + ":" + text);
    ASSERT_TRUE (dialogShows ("File Permission Error"));
    EXPECT_EQ (dialog().getMessage(), text);
    EXPECT_EQ (dialog().getButtonNames(), juce::StringArray ({ "OK" }));
    press (0);
    ASSERT_FALSE (dialogIsShown());

    // The end of the folder scan closes its notice.
    m.showDialog ("Setup", "Creating library folders", {});
    ASSERT_TRUE (dialogShows ("Setup"));
    m.actionListenerCallback ("verifycontent:ok");
    EXPECT_FALSE (dialogIsShown());
    // A good result closes the notice and leaves the view alone, while the failure below also
    // opens the settings.
    EXPECT_FALSE (MainParts::settingsFrame (m).isVisible());
    m.showDialog ("Setup", "Creating library folders", {});
    ASSERT_TRUE (dialogShows ("Setup"));
    m.actionListenerCallback ("verifycontent:fail: /some/folder");
    EXPECT_FALSE (dialogIsShown());
    EXPECT_TRUE (MainParts::settingsFrame (m).isVisible());

    // An unknown message is ignored without a dialog.
    m.actionListenerCallback ("not a message");
    pump (100);
    EXPECT_FALSE (dialogIsShown());

    m.actionListenerCallback ("show_login");
    ASSERT_TRUE (formIsShown());
    // The local name hides the fixture's method, hence the call through `this`.
    auto& form = *this->form();
    // The form is filled with the account that signed in last, but the password has to be typed
    // again.
    EXPECT_EQ (form.emailField.editor.getText(), juce::String (service().username()));
    EXPECT_TRUE (form.passwordField.editor.getText().isEmpty());
    m.actionListenerCallback ("hide_login");
    EXPECT_FALSE (form.isShown());

    // Sign-out: the stored session goes at once; "Login again" opens the form.
    const auto cookieFile = storedLogin()->getCookieFile();
    // Without this check, the missing file after the sign-out would prove nothing.
    ASSERT_TRUE (cookieFile.existsAsFile()) << "signed in, the session is stored";
    m.actionListenerCallback ("logout");
    ASSERT_TRUE (dialogShows ("Logout"));
    EXPECT_EQ (dialog().getMessage(), "Logout successful.");
    EXPECT_EQ (dialog().getButtonNames(), juce::StringArray ({ "Login again", "Exit" }));
    // Checked while the dialog is still open: the session is gone before the user picks a button.
    EXPECT_FALSE (storedLogin()->hasStoredSession()) << "the next start finds no session";
    EXPECT_FALSE (cookieFile.existsAsFile());
    press (0);
    EXPECT_TRUE (pumpUntil ([&]
                            { return form.isShown(); }));
    EXPECT_TRUE (quitCodes().empty());

    // "Exit" ends the run through the behaviour, as every other quit does.
    form.hide();
    // A second sign-out, now without a stored session, asks the same question.
    m.actionListenerCallback ("logout");
    ASSERT_TRUE (dialogShows ("Logout"));
    press (1);
    EXPECT_TRUE (pumpUntil ([&]
                            { return ! quitCodes().empty(); },
                            2000));
    EXPECT_EQ (quitCodes(), std::vector<int> { 0 });
}

TEST_F (MainComponentTest, LoadDataRereadsTheCatalogueAndNamesTheAccountInTheAvatarTip)
{
    auto& m = open();
    ASSERT_TRUE (signInThroughForm());
    // Requests from the sign-in are forgotten, so the count below covers the reload alone.
    service()->clearRequests();

    m.actionListenerCallback ("load_data");
    // The old views go before the reply is there. What the wait below finds are therefore new
    // ones.
    EXPECT_TRUE (MainParts::contentViews (m).isEmpty()) << "reset at once";
    ASSERT_TRUE (pumpUntil ([&]
                            { return MainParts::contentViews (m).size() == 3; }));
    EXPECT_EQ (service()->requestsTo ("/products/owned/").size(), 1u);
    EXPECT_EQ (MainParts::avatar (m).getTooltip(), "Tazu account\n#" + juce::String (service().username()) + "\n#" + juce::SystemStats::getComputerName());
}

//==============================================================================
TEST_F (MainComponentTest, DialogHelpersReachOnlyTheMainComponentAboveTheirOrigin)
{
    auto& m = open();
    // The helpers under test need no account, so the sign-in form is just closed.
    ASSERT_TRUE (closeSignInForm());

    juce::Component inside, elsewhere; // elsewhere: a window of its own
    m.addChildComponent (inside);
    elsewhere.setBounds (0, 0, 50, 50);
    elsewhere.addToDesktop (0);

    int answersInside = 0, answersElsewhere = 0;
    // The last argument skips the question, which answers with the last button. For "A|B" that is
    // index 1, and as the indices are added up, a total of 1 means it was answered once.
    MainComponent::showDialogFrom (
        &inside, "T", "M", "A|B", [&] (int i)
        { answersInside += i; },
        true);
    MainComponent::showDialogFrom (
        &elsewhere, "T", "M", "A|B", [&] (int i)
        { answersElsewhere += i; },
        true);
    MainComponent::showErrorFrom (&elsewhere, "from elsewhere");
    EXPECT_TRUE (pumpUntil ([&]
                            { return answersInside == 1; }));
    // The request from the other window was made in the same turn, so an answer to it would have
    // arrived by now.
    pump (100);
    EXPECT_EQ (answersElsewhere, 0);
    EXPECT_FALSE (dialogIsShown());

    MainComponent::showErrorFrom (&inside, "from inside");
    EXPECT_TRUE (dialogShows ("Error"));
    EXPECT_EQ (dialog().getMessage(), "from inside");
    m.removeChildComponent (&inside);
}

//==============================================================================
TEST_F (MainComponentTest, AFailedCatalogueRequestAsksToSignInAgainOrToTryAgain)
{
    auto& m = open();
    ASSERT_TRUE (signInThroughForm());
    const auto logText = []
    { return Tazu::Logging::getInstance()->getLogText(); };

    // The session expired while the program ran: "Check for updates" meets a 403.
    service()->expireSessions();
    m.actionListenerCallback ("load_data");
    ASSERT_TRUE (pumpUntil ([&]
                            { return formIsShown(); },
                            15000))
        << "no sign-in form\n"
        << logText();
    EXPECT_TRUE (logText().contains ("ERR  - Product catalog request failed: the session has expired (HTTP 403)")) << logText();
    // An expired session leads straight to the form; the error dialog is kept for failures that
    // signing in cannot mend.
    EXPECT_FALSE (dialogIsShown());
    ASSERT_TRUE (signInThroughForm()) << "signing in again loads the catalogue";

    // The reader is set for the class and not for one manager. An assertion that leaves the test
    // early would otherwise pass the failing reader on to later tests in the same process.
    struct ReaderBack // the real reader again, however the test ends
    {
        ~ReaderBack() { ProductManager::setCatalogueReaderForTesting ({}); }
    } readerBack;
    struct Case
    {
        const char* what;
        std::optional<TazuService::Fault> fault; // none: the reply arrives and its reading fails
        const char* reason; // part of the shown reason
        const char* logged; // part of the logged ERR line
    };
    // Both faults sit on the catalogue's path, so the sign-in and other requests keep working.
    TazuService::Fault serverError, noAnswer;
    serverError.path = noAnswer.path = "/products/owned/";
    serverError.status = 500;
    noAnswer.delayMs = 30000; // longer than the request's time-out
    for (const auto& c : { Case { "server error", serverError, "500", "ERR  - Product catalog request failed: HTTP Error 500" },
                           Case { "no answer", noAnswer, "", "ERR  - Product catalog request failed: " },
                           Case { "unreadable reply", std::nullopt, "the product data could not be read (out of memory)", "ERR  - Error parsing product data: out of memory" } })
    {
        SCOPED_TRACE (c.what);
        // Stays -1 when the case has no service fault, and the clean-up below then has nothing to
        // remove.
        int fault = -1;
        if (c.fault.has_value())
            fault = service()->addFault (*c.fault);
        else
            ProductManager::setCatalogueReaderForTesting ([] (const juce::String&) -> product::Catalogue
                                                          { throw std::runtime_error ("out of memory"); });
        m.actionListenerCallback ("load_data");
        // This wait of 25 seconds is shorter than the 30 seconds by which the "no answer" fault
        // delays its reply. In that case the dialog can come from the request's own time-out
        // alone.
        ASSERT_TRUE (pumpUntil ([&]
                                { return dialogIsShown() && dialog().getTitle() == "Error"; },
                                25000))
            << logText();
        EXPECT_TRUE (dialog().getMessage().contains (c.reason)) << dialog().getMessage();
        EXPECT_TRUE (logText().contains (c.logged)) << logText();
        EXPECT_EQ (dialog().getButtonNames(), juce::StringArray ({ "Exit", "Try again" }));
        EXPECT_FALSE (formIsShown());
        // A failed load leaves no views behind, so the three seen after "Try again" come from the
        // new request.
        EXPECT_TRUE (MainParts::contentViews (m).isEmpty());

        // The service is back: "Try again" loads the catalogue.
        if (fault >= 0)
            service()->removeFault (fault);
        // Done in each round, also in those that never replaced the reader, where it changes
        // nothing.
        ProductManager::setCatalogueReaderForTesting ({});
        press (1);
        ASSERT_TRUE (pumpUntil ([&]
                                { return MainParts::contentViews (m).size() == 3; },
                                15000))
            << logText();
        EXPECT_FALSE (dialogIsShown());
    }
    EXPECT_TRUE (quitCodes().empty());
}

//==============================================================================
TEST_F (MainComponentTest, QuittingWhileIdleDownloadingOrInstalling)
{
    auto& m = open();
    ASSERT_TRUE (signInThroughForm());
    // The start-up scans count as work too. The test waits for them, or the first busy state below
    // could be theirs and not the download's.
    ASSERT_TRUE (waitForStates());
    auto& manager = m.getProductManager();
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! m.isBusy(); },
                            20000))
        << "idle once the start-up checks are done";

    // Downloading: files arrive slowly, so the product stays in the queue.
    TazuService::Fault slow;
    slow.path = "/files/*";
    slow.delayMs = 20000;
    // The number is kept because the fault has to be lifted before the installer part, which
    // downloads as well.
    const auto fault = service()->addFault (slow);
    manager.queueDownload (110103, false);
    ASSERT_GT (manager.getQueueSize(), 0);
    EXPECT_TRUE (m.isBusy());

    m.askUserToQuit();
    ASSERT_TRUE (dialogShows ("Quit"));
    EXPECT_EQ (dialog().getMessage(), "Downloads are currently in progress. Would you like to cancel and exit?");
    EXPECT_EQ (dialog().getButtonNames(), juce::StringArray ({ "Continue", "Exit" }));
    press (0);
    pump (100);
    EXPECT_GT (manager.getQueueSize(), 0) << "Continue changes nothing";

    m.askUserToQuit();
    ASSERT_TRUE (dialogShows ("Quit"));
    press (1);
    // Read right after the press without pumping: the queue is emptied within the button's action.
    EXPECT_EQ (manager.getQueueSize(), 0) << "Exit empties the queue at once";
    service()->removeFault (fault);
    // The transfer that was under way needs some time to end after the queue is empty.
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! m.isBusy(); }));

    // Installing: a plug-in whose installer takes its time.
    // Long enough to outlast the questions below in an instrumented build too.
    service()->setInstallerBehaviour (120001, TazuService::Json { { "delayMs", 10000 } });
    manager.queueDownload (120001, false);
    // Until the installer runs, the product is just a download, and the question asked would be
    // the other one.
    ASSERT_TRUE (pumpUntil ([&]
                            { return manager.isInstallerRunning(); },
                            20000));
    EXPECT_TRUE (m.isBusy());
    // The installer's own notice opens first; asked before it, the question would be replaced.
    ASSERT_TRUE (dialogShows ("Install"));
    m.askUserToQuit();
    ASSERT_TRUE (dialogShows ("Quit"));
    EXPECT_EQ (dialog().getMessage(), "An installer is currently running. Please wait for it to finish before quitting.");
    EXPECT_EQ (dialog().getButtonNames(), juce::StringArray ({ "OK" }));
    press (0);
    EXPECT_TRUE (pumpUntil ([&]
                            { return ! m.isBusy(); },
                            30000));
    // No answer in this test is recorded as a quit code, the "Exit" given during the download
    // included.
    EXPECT_TRUE (quitCodes().empty());
}

//==============================================================================
TEST_F (MainComponentTest, DialogsOpenAfterTheCallerReturnedAndAReplacedOneDropsItsAction)
{
    auto& m = open();
    ASSERT_TRUE (closeSignInForm());
    // Found once shown; then given another geometry, which the next request sets back.
    MainComponent::showErrorFrom (&m, "Found");
    ASSERT_TRUE (dialogShows ("Error"));
    hideDialog();
    // These values are wrong on purpose. The dialog is shared, so each request has to set its
    // geometry anew and not rely on what the last one left.
    dialog().margins = {};
    dialog().footerInset = 0;
    dialog().setButtonHeight (10);

    std::vector<juce::String> answers;
    m.showDialog ("First", "One", "A|B", [&] (int i)
                  { answers.push_back ("first " + juce::String (i)); });
    // showDialog() posts the opening, so the caller always returns first. The geometry, in
    // contrast, is set within the call.
    EXPECT_FALSE (dialogIsShown());
    EXPECT_EQ (dialog().margins, juce::BorderSize<int> (120, 80, 36, 80)) << "geometry at once";
    EXPECT_EQ (dialog().footerInset, 36);
    EXPECT_EQ (dialog().getButtonHeight(), 35);

    bool hiddenWhenCalled = false;
    // Made before the first dialog could open, this request takes its place, and the first action
    // is dropped without being called. The placeholder is filled from the list at the end of the
    // call, and the labels lose their outer spaces.
    m.showDialog ("Second", "Install all for *{name}*?", " Keep | Uninstall ", [&] (int i)
                  {
                      // The dialog is already closed when the action runs, so the action can ask
                      // for the next dialog without closing it afterwards.
                      hiddenWhenCalled = ! dialogIsShown();
                      answers.push_back ("second " + juce::String (i)); },
                  false,
                  { { "name", "Welko" } });
    ASSERT_TRUE (dialogShows ("Second"));
    EXPECT_EQ (dialog().getMessage(), "Install all for *Welko*?");
    EXPECT_EQ (dialog().getButtonNames(), juce::StringArray ({ "Keep", "Uninstall" }));
    press (1);
    EXPECT_EQ (answers, std::vector<juce::String> { "second 1" });
    EXPECT_TRUE (hiddenWhenCalled);

    // Skipped: answered with the last button, later, without a dialog.
    answers.clear();
    m.showDialog (
        "Skipped", "M", "A|B|C", [&] (int i)
        { answers.push_back ("skipped " + juce::String (i)); },
        true);
    // The answer is posted even when no dialog is shown, so a caller can rely on its action never
    // running inside the call.
    EXPECT_TRUE (answers.empty());
    pump (100);
    EXPECT_EQ (answers, std::vector<juce::String> { "skipped 2" });
    EXPECT_FALSE (dialogIsShown());

    // Found from a child; nothing from a component outside.
    juce::Component child;
    m.addChildComponent (child);
    // The search goes up through the parents from the given component. The child is not visible,
    // which makes no difference.
    MainComponent::showErrorFrom (&child, "Broken");
    ASSERT_TRUE (dialogShows ("Error"));
    EXPECT_EQ (dialog().getMessage(), "Broken");
    hideDialog();
    juce::Component outside;
    MainComponent::showErrorFrom (&outside, "Never");
    // A component without a main component above it is ignored, and this is the time in which a
    // dialog would have shown.
    pump (100);
    EXPECT_FALSE (dialogIsShown());
    m.removeChildComponent (&child);

    // With "/confirmDestructive" off a confirmation runs its last button.
    Tazu::Settings::write (settings(), Tazu::Settings::confirmDestructive, false);
    // The key names the setting to look at. As it is off, the action gets index 1, that of
    // "Uninstall", without a question.
    MainComponent::confirmDestructiveFrom (
        &m, "Uninstall", "Sure?", " Keep | Uninstall ", [&] (int i)
        { answers.push_back ("confirm " + juce::String (i)); },
        juce::String ("/confirmDestructive"));
    pump (100);
    EXPECT_EQ (answers.back(), "confirm 1");
    EXPECT_FALSE (dialogIsShown());
}

TEST_F (MainComponentTest, ADialogOwnedByItsActionGoesAfterThePressWasHandled)
{
    auto& m = open();
    auto owned = std::make_unique<Tazu::ModalDialog> ("Version History", "", juce::StringArray { "OK" });
    // The safe pointer turns null when the dialog is deleted, so the test can watch it after
    // giving away its ownership.
    juce::Component::SafePointer<Tazu::ModalDialog> watch (owned.get());
    int pressed = -1;
    bool aliveInItsAction = false;
    // The main component takes over the dialog and shows it within the call; unlike the message
    // dialog, it does not wait for a message.
    m.showOwnedDialog (std::move (owned), [&] (int i)
                       {
                           pressed = i;
                           aliveInItsAction = watch != nullptr; });
    ASSERT_NE (watch, nullptr);
    EXPECT_TRUE (watch->isShown());

    watch->getButton (0).triggerClick();
    // A button must not be destroyed while its own click is being handled. The dialog is therefore
    // still alive in its action and is released in a later turn of the loop.
    EXPECT_TRUE (pumpUntil ([&]
                            { return watch == nullptr; },
                            2000))
        << "released once the press was handled";
    EXPECT_EQ (pressed, 0);
    EXPECT_TRUE (aliveInItsAction);
}

TEST_F (MainComponentTest, AContentMoveShowsItsBarAndClosesAtTheEnd)
{
    auto& m = open();
    for (int round = 0; round < 2; ++round) // the bar serves the next move too
    {
        // The state is reported by a direct call, so no files are moved. The dialog, the bar and
        // the closing are what is tested.
        m.taskStateChanged (Task::moveContentFolder, State::started, 0.0f);
        ASSERT_TRUE (dialogShows ("Move Content"));
        EXPECT_EQ (dialog().getMessage(), "Moving content folder, please wait a moment.");
        EXPECT_TRUE (dialog().getButtonNames().isEmpty());
        auto* bar = progressBar();
        ASSERT_NE (bar, nullptr) << "no progress bar in the dialog";
        EXPECT_EQ (bar->getParentComponent(), &dialog());
        EXPECT_EQ (bar->getWidth(), 400);
        EXPECT_EQ (bar->getHeight(), 25);

        m.taskStateChanged (Task::moveContentFolder, State::progress, 0.5f);
        EXPECT_DOUBLE_EQ (progressOf (*bar), 0.5);

        // The closing happens within the call, and the bar leaves the dialog. The second round
        // shows that it can be put back and filled again.
        m.taskStateChanged (Task::moveContentFolder, State::finished, 0.0f);
        EXPECT_FALSE (dialogIsShown());
        EXPECT_EQ (bar->getParentComponent(), nullptr);
    }
}

//==============================================================================
TEST_F (MainComponentTest, TheLicenceAgreementAsksUntilTickedAndSignsInOnce)
{
    // Opened without an accepted licence, so the agreement comes up before any sign-in.
    auto& m = open (false);
    ASSERT_TRUE (dialogShows ("EULA"));
    EXPECT_EQ (dialog().getButtonNames(), juce::StringArray ({ "Decline", "Proceed" }));
    auto* viewer = inDialog<Tazu::MarkdownViewerComponent>();
    auto* tickBox = inDialog<juce::ToggleButton>();
    ASSERT_NE (viewer, nullptr) << "no licence text in the dialog";
    ASSERT_NE (tickBox, nullptr) << "no tick box in the dialog";
    EXPECT_EQ (viewer->getParentComponent(), &dialog());
    EXPECT_EQ (viewer->getTitle(), "End User License Agreement");
    // The text leaves 400 pixels of the window's width and height free, and the tick box leaves
    // 800 of the width.
    EXPECT_EQ (viewer->getWidth(), m.getWidth() - 400);
    EXPECT_EQ (viewer->getHeight(), m.getHeight() - 400);
    EXPECT_EQ (tickBox->getButtonText(), "I accept the terms in the License Agreement");
    EXPECT_EQ (tickBox->getWidth(), m.getWidth() - 800);
    EXPECT_FALSE (tickBox->getToggleState());
    EXPECT_EQ (dialog().margins, juce::BorderSize<int> (90, 50, 50, 50));

    // Proceed without the tick: the error, then the agreement again.
    press (1);
    ASSERT_TRUE (dialogShows ("EULA"));
    // The error has the same title as the agreement, so the message is what tells them apart.
    ASSERT_TRUE (pumpUntil ([&]
                            { return dialog().getMessage() == "You must accept the EULA to continue"; }));
    // While the error is shown, the licence text is out of the dialog. The main component keeps
    // it, so the pointer stays valid and the same text can return.
    EXPECT_EQ (viewer->getParentComponent(), nullptr);
    press (0);
    // Waiting for the title alone would be met by the error that is just closing; the text being
    // back in the dialog is the sure sign.
    ASSERT_TRUE (pumpUntil ([&]
                            { return dialogIsShown() && viewer->getParentComponent() == &dialog(); }));
    // Going round through the error has stored nothing.
    EXPECT_EQ (Tazu::Settings::read (settings(), Tazu::Settings::eulaVersion), 0);

    EXPECT_EQ (inDialog<juce::ToggleButton>(), tickBox) << "the same tick box again";
    tickBox->setToggleState (true, juce::sendNotification);
    press (1);
    EXPECT_EQ (Tazu::Settings::read (settings(), Tazu::Settings::eulaVersion), MainComponent::eulaHash (MainComponent::eulaText()));
    // A second object reads the file from disk, so this proves that the value was saved and not
    // just set in memory.
    Tazu::JsonFile stored (dataFile ("settings.json"));
    EXPECT_EQ (Tazu::Settings::read (stored, Tazu::Settings::eulaVersion), MainComponent::eulaHash (MainComponent::eulaText())) << "saved";
    EXPECT_TRUE (pumpUntil ([&]
                            { return formIsShown(); }));
    EXPECT_EQ (viewer->getParentComponent(), nullptr);
    // The layout callback belongs to the agreement. Left in place, it would run for the messages
    // that use the dialog later.
    EXPECT_FALSE (dialog().onLayout);
    EXPECT_TRUE (quitCodes().empty());
}

TEST_F (MainComponentTest, DecliningTheLicenceAgreementQuits)
{
    open (false);
    ASSERT_TRUE (dialogShows ("EULA"));
    press (0);
    // The quit is requested within the press, so nothing is pumped here. The stored version stays
    // 0, so the refusal is not mistaken for an accepted licence.
    EXPECT_EQ (quitCodes(), std::vector<int> { 0 });
    EXPECT_EQ (Tazu::Settings::read (settings(), Tazu::Settings::eulaVersion), 0);
}

TEST_F (MainComponentTest, AFailedFormSignInShowsTheReasonAndClearsThePassword)
{
    auto& m = open();
    ASSERT_NE (waitForForm(), nullptr);
    auto& form = *this->form();
    form.emailField.editor.setText (service().username(), true);
    form.passwordField.editor.setText ("wrong password", true);
    form.submitButton.triggerClick();
    // The form is disabled while the sign-in runs. Waiting for it to be enabled again and to show
    // a text avoids reading the state before the reply.
    ASSERT_TRUE (pumpUntil ([&]
                            { return form.isEnabled() && form.errorBox.displayText.isNotEmpty(); }));
    EXPECT_EQ (form.errorBox.displayText, "The password is not correct.");
    EXPECT_TRUE (form.passwordField.editor.getText().isEmpty());
    EXPECT_TRUE (form.isShown());
    EXPECT_TRUE (MainParts::contentViews (m).isEmpty());
}

//==============================================================================
TEST (LoadingScreen, PlacesItsSpinnerAndSaysWhetherTheAccountIsEmpty)
{
    // Starts with a fresh log, so that the last entry read below was written by this test.
    Tazu::Logging::deleteInstance();
    GUI_LoadingScreen screen;
    screen.setSize (931, 758);
    // Centred across: (931 - 250) / 2 is 340 after rounding down. Its top lies 16 pixels below the
    // middle of the height, 379, which leaves room for the text.
    EXPECT_EQ (screen.getSpinner().getBounds(), juce::Rectangle<int> (340, 395, 250, 8));
    EXPECT_FLOAT_EQ (screen.getSpinner().thickness, 4.0f);
    EXPECT_EQ (screen.getText(), "Updating product catalog...");
    EXPECT_TRUE (screen.getSpinner().isVisible());

    screen.setNoProducts (true);
    EXPECT_EQ (screen.getText(), "There are no products in your account.");
    EXPECT_FALSE (screen.getSpinner().isVisible());

    // Shown once and hidden again, the screen logs the start-up time as its latest entry.
    screen.setVisible (true);
    screen.setVisible (false);
    const auto entries = Tazu::Logging::getInstance()->getEntries();
    ASSERT_FALSE (entries.isEmpty());
    EXPECT_TRUE (entries.getLast().text.startsWith ("Start up time: ")) << entries.getLast().text;
    EXPECT_TRUE (entries.getLast().text.endsWith ("ms"));
    Tazu::Logging::deleteInstance();
}
} // namespace

namespace
{
TEST_F (MainComponentTest, ScreenshotOfTheLoadingScreen)
{
    auto& m = open();
    ASSERT_TRUE (closeSignInForm());
    m.showView (0); // no family view before the first catalogue
    ASSERT_TRUE (MainParts::loadingScreen (m).isVisible());
    pump (200);

    const auto image = m.createComponentSnapshot (m.getLocalBounds());
    const auto file = juce::File (TAZU_SCREENSHOT_DIR).getChildFile ("loading-screen.png");
    file.getParentDirectory().createDirectory();
    // A JUCE file stream appends to a file that exists, so an old picture is deleted first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));

    // The text is drawn in 0xff94aac2 in the middle of the content rectangle.
    const auto area = MainParts::loadingScreen (m).getBounds();
    // Counts bright pixels in a box of 200 by 20 around the centre. The text colour's strongest
    // part is 0xc2, about 0.76 of full brightness, so it passes the limit of 0.5. The low count of
    // 50 leaves room for different fonts.
    int textPixels = 0;
    for (int x = area.getCentreX() - 100; x < area.getCentreX() + 100; ++x)
        for (int y = area.getCentreY() - 10; y < area.getCentreY() + 10; ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                ++textPixels;
    EXPECT_GT (textPixels, 50);
}
} // namespace

namespace
{
class CatalogueState : public ViewsTest::ViewsFixture
{
};

// An account without families and a catalogue that has not arrived both have an empty family list.
// The two flags together tell them apart, so that an account is not called empty while its
// catalogue is loading.
TEST_F (CatalogueState, TellsAReadCatalogueWithoutFamiliesFromNoneRead)
{
    ASSERT_TRUE (signIn());
    auto& manager = productManager();
    EXPECT_TRUE (manager.hasReadCatalogue());
    EXPECT_FALSE (manager.hasNoFamilies());

    // The reset drops the catalogue and also the note that one was read.
    manager.reset();
    EXPECT_FALSE (manager.hasReadCatalogue());
    EXPECT_FALSE (manager.hasNoFamilies()) << "nothing read yet: the catalogue is still coming";

    // A valid reply with two empty lists counts as read, and now the lack of families is a fact.
    manager.handleCatalogueReply (R"({"families":[],"products":[]})");
    EXPECT_TRUE (manager.hasReadCatalogue());
    EXPECT_TRUE (manager.hasNoFamilies());
}
} // namespace

namespace
{
TEST_F (MainComponentTest, AMissingContentDriveAsksToQuitOrReset)
{
    auto& m = open();
    ASSERT_TRUE (signInThroughForm());
    auto& manager = m.getProductManager();
    // Collected before the drive goes, because these are the families whose folders are checked at
    // the end.
    juce::StringArray withContent;
    for (const auto& f : manager.getFamilies())
        if (manager.hasContentFolder (f))
            withContent.add (f);
    ASSERT_FALSE (withContent.isEmpty());

    // The drive that holds the libraries goes; another one stays.
    const auto other = TazuTest::sandboxHome().getChildFile ("other-drive");
    other.createDirectory();
    // The manager now sees a single drive of 1 << 40 bytes, and the current library folders are
    // not on it.
    recording->setContentDrives ({ { other, (juce::int64) 1 << 40 } });

    // "Quit" is merely recorded, so the program goes on and the second load asks again. "Reset"
    // has to come last, since it moves the folders to the remaining drive.
    for (const int answer : { 0, 1 })
    {
        m.actionListenerCallback ("load_data");
        ASSERT_TRUE (dialogShows ("Setup"));
        EXPECT_EQ (dialog().getMessage(), "Content drive not available. Please reconnect external drive and restart or reset to default location?");
        EXPECT_EQ (dialog().getButtonNames(), juce::StringArray ({ "Quit", "Reset" }));
        press (answer);
    }
    EXPECT_EQ (quitCodes(), std::vector<int> { 0 }) << "Quit quits, Reset does not";

    // Reset gave those families new folders on a drive that is there.
    for (const auto& f : withContent)
        EXPECT_TRUE (manager.getLibraryFolderOf (f).isAChildOf (other)) << f << " " << manager.getLibraryFolderOf (f).getFullPathName();
}

TEST_F (MainComponentTest, ASignInThatTakesLongNeverHoldsTheMessageThread)
{
    // The fault is in place before the window opens, so it delays the first sign-in by 4 seconds.
    TazuService::Fault slow;
    slow.path = "/login/*";
    slow.delayMs = 4000;
    service()->addFault (slow);

    auto& m = open();
    ASSERT_NE (waitForForm(), nullptr);
    auto& form = *this->form();
    form.emailField.editor.setText (service().username(), true);
    form.passwordField.editor.setText (service().password(), true);
    form.submitButton.triggerClick();
    // A disabled form is the sign that the request is on its way.
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! form.isEnabled(); }));

    // Messages keep flowing while the reply is outstanding.
    int handled = 0;
    for (int i = 0; i < 5; ++i)
        juce::MessageManager::callAsync ([&handled]
                                         { ++handled; });
    // The limit of 2 seconds is shorter than the reply's delay of 4. If the sign-in held the
    // message thread, the five messages could not be handled in time.
    ASSERT_TRUE (pumpUntil ([&]
                            { return handled == 5; },
                            2000));
    EXPECT_FALSE (form.isEnabled()) << "the sign-in is still running";
    EXPECT_TRUE (MainParts::contentViews (m).isEmpty());

    EXPECT_TRUE (pumpUntil ([&]
                            { return ! MainParts::contentViews (m).isEmpty(); },
                            20000));
}
} // namespace

namespace
{
TEST_F (MainComponentTest, TheStartUpWriteProbesWaitForTheFirstFrame)
{
    const auto maker = Tazu::KnownFolders::makerDocumentsFolder();
    // With the folder gone, its return shows when the write probe has run.
    maker.deleteRecursively();
    const auto checking = []
    { return Tazu::Logging::getInstance()->getLogText().contains ("Checking for updates of Tazu Dorvo"); };

    open();
    // Checked before anything is pumped, so work that open() merely posted has not run yet.
    EXPECT_FALSE (maker.exists()) << "probed (and made) while the window was built";
    EXPECT_FALSE (checking());

    // The log line of the update check comes after the probe, so the folder must exist once the
    // line is there.
    ASSERT_TRUE (pumpUntil (checking, 10000));
    EXPECT_TRUE (maker.isDirectory());
}

TEST_F (MainComponentTest, WithoutWriteAccessToTheMakersFolderOnlyExitIsLeft)
{
    // A file where the maker's folder belongs: it can be neither made nor written.
    const auto maker = Tazu::KnownFolders::makerDocumentsFolder();
    maker.deleteRecursively();
    // The parent is needed for the blocking file itself, as deleting the folder above may have
    // been the first use of this path.
    maker.getParentDirectory().createDirectory();
    ASSERT_TRUE (maker.replaceWithText ("in the way"));

    open();
    ASSERT_TRUE (dialogShows ("Error"));
    EXPECT_EQ (dialog().getMessage(),
               "Tazu Dorvo does not have write access to *" + maker.getFullPathName() + "*.\n\nPlease fix file permissions and restart Tazu Dorvo.");
    EXPECT_EQ (dialog().getButtonNames(), juce::StringArray ({ "Exit" }));

    // The start-up work runs one message each: once a message posted now has run, so has
    // all of it. An update check would have logged its start by then.
    auto settled = std::make_shared<bool> (false);
    // The flag is shared and not a local captured by reference: should the wait fail, the posted
    // message may run after the test has returned.
    juce::MessageManager::callAsync ([settled]
                                     { *settled = true; });
    ASSERT_TRUE (pumpUntil ([&]
                            { return *settled; }));
    EXPECT_FALSE (Tazu::Logging::getInstance()->getLogText().contains ("Checking for updates of Tazu Dorvo")) << "no update check";
    EXPECT_TRUE (service()->requestsTo ("/update/").empty()) << "no update check";
    EXPECT_FALSE (formIsShown()) << "no sign-in";
    EXPECT_TRUE (Tazu::Logging::getInstance()->getLogText().contains ("No write access to public documents folder: " + maker.getFullPathName()));

    press (0);
    EXPECT_EQ (quitCodes(), std::vector<int> { 0 });
    // The file is removed so that later tests can create the folder again.
    maker.deleteFile();
}
} // namespace
