/*
 * Drives the account menu through its item ids and checks what reaches the outside: broadcast
 * messages, recorded dialog requests, requests at the local service, and the state of the log
 * window, the shared dialog and the licence viewer. The fixture owns these collaborators and hands
 * them to the menu by reference, so the menu is built last and goes first. Broadcasts, replies and
 * dialog results arrive through the message loop, so the tests pump it before they look. One test
 * needs no fixture and holds the licensing text against the libraries mapped into the process.
 */
#include "ControllerFixture.h"

#include "controller/AccountMenu.h"

#include <LinkOpener.h>
#include <LoggingWindow.h>

#include <cstdlib>

namespace
{
// Keeps the messages in the order they arrive. An ActionBroadcaster delivers asynchronously, so a
// message shows up here only after the loop has been pumped.
struct ActionRecorder : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

/** The account menu over a main-window-sized host with the shared dialog, the licence
    viewer, a real log window and the local service. */
class AccountMenuTest : public ::testing::Test
{
protected:
    // The menu takes references to the behaviour and the log window, so both exist before it. If
    // an ASSERT ends this early, GoogleTest skips the test body but still runs TearDown, which
    // therefore has to cope with empty pointers.
    void SetUp() override
    {
        ASSERT_TRUE (service.ok()) << service.error();
        Tazu::KnownFolders::applicationDataFolder().createDirectory();
        settings = std::make_unique<Tazu::JsonFile> (Tazu::KnownFolders::applicationDataFolder().getChildFile ("settings.json"));
        behaviour = std::make_unique<RecordingBehaviour> (settings.get());
        logWindow = std::make_unique<Tazu::LoggingWindow> (*Tazu::Logging::getInstance(), Tazu::LoggingWindow::Options {});
        // The tests of the tick start from a hidden log window.
        logWindow->setVisible (false);
        broadcaster.addActionListener (&actions);
        menu = std::make_unique<AccountMenu> (host, *behaviour, broadcaster, dialog, eulaViewer, *logWindow);
        // From here the service's request list holds only what the test itself causes.
        service->clearRequests();
    }

    // The menu goes first because it refers to everything below it, and because its end takes a
    // lent viewer back out of the dialog.
    void TearDown() override
    {
        menu.reset();
        // A test that stopped halfway may leave the dialog open over the host.
        if (dialog.isShown())
            dialog.hide();
        broadcaster.removeActionListener (&actions);
        logWindow.reset();
        behaviour.reset();
        settings.reset();
    }

    // A copy of the parts of a menu item that the tests compare. It stays valid after the popup it
    // was read from has gone.
    struct Item
    {
        int id;
        juce::String text;
        bool ticked, separator, enabled;
        bool operator== (const Item& o) const
        {
            return id == o.id && text == o.text && ticked == o.ticked && separator == o.separator && enabled == o.enabled;
        }
    };

    // Builds a new popup at each call, so the tick shows the state at that moment and not the one
    // at an earlier opening.
    std::vector<Item> items() const
    {
        std::vector<Item> result;
        // The popup needs a name: the iterator refers to it for the whole loop.
        auto popup = menu->createMenu();
        for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
        {
            const auto& item = it.getItem();
            result.push_back ({ item.itemID, item.text, item.isTicked, item.isSeparator, item.isEnabled });
        }
        return result;
    }

    // Waits until the request is over and a dialog exists, whether that shows the history or an
    // error. After 8 seconds it gives up and returns what is there, possibly null, so callers
    // assert on the result before using it.
    Tazu::ModalDialog* waitForHistoryDialog()
    {
        TazuTest::pumpUntil ([this]
                             { return ! menu->getVersionHistory().isBusy() && menu->getVersionHistory().getDialog() != nullptr; },
                             8000);
        // Lets the messages posted while the dialog opened run before anyone measures it.
        pump (100);
        return menu->getVersionHistory().getDialog();
    }

    // Declared first and so destroyed last, after everything that may still talk to it.
    TazuService::TestService service;
    std::unique_ptr<Tazu::JsonFile> settings;
    std::unique_ptr<RecordingBehaviour> behaviour;
    DialogHost host;
    juce::ActionBroadcaster broadcaster;
    ActionRecorder actions;
    Tazu::ModalDialog dialog;
    Tazu::MarkdownViewerComponent eulaViewer;
    std::unique_ptr<Tazu::LoggingWindow> logWindow;
    std::unique_ptr<AccountMenu> menu;
};
} // namespace

TEST_F (AccountMenuTest, SixItemsAndTheTickFollowsTheLogWindow)
{
    // The whole menu as data, with the log window's tick as the one thing that varies. Separators
    // carry id 0 and count as enabled, which are JUCE's defaults for them.
    const auto expected = [] (bool logShown)
    {
        return std::vector<Item> {
            { 1, "Check for updates", false, false, true },
            { 2, "Show user manual", false, false, true },
            { 3, "Show version history", false, false, true },
            { 4, "Show log window", logShown, false, true },
            { 0, "", false, true, true },
            { 5, "Show Licensing Information", false, false, true },
            { 0, "", false, true, true },
            { 6, "Log out", false, false, true },
        };
    };
    EXPECT_EQ (items(), expected (false));

    menu->perform (AccountMenu::showLogWindow);
    EXPECT_TRUE (logWindow->isVisible());
    EXPECT_EQ (items(), expected (true));

    // The same item again hides the window: it is a toggle.
    menu->perform (AccountMenu::showLogWindow);
    EXPECT_FALSE (logWindow->isVisible());
    EXPECT_EQ (items(), expected (false));

    // Closed by its own button, shown by someone else: the tick still tells the truth.
    logWindow->setVisible (true);
    EXPECT_EQ (items(), expected (true));
    // Calls what the window's own close button calls, so the window hides without the menu taking
    // part.
    logWindow->closeButtonPressed();
    EXPECT_EQ (items(), expected (false));

    // A log window that has gone shows no tick and the item does nothing.
    logWindow.reset();
    // The menu was given a plain reference at construction, so it has to notice by itself that the
    // window has been deleted.
    EXPECT_EQ (items(), expected (false));
    menu->perform (AccountMenu::showLogWindow);
}

TEST_F (AccountMenuTest, UpdatesAndLogOutGoThroughTheBroadcaster)
{
    menu->perform (AccountMenu::checkForUpdates);
    // JUCE reports 0 for a popup closed without a choice. Placed between two real items, a message
    // sent for it would break the exact list below.
    menu->perform (0); // dismissed
    menu->perform (AccountMenu::logOut);
    ASSERT_TRUE (TazuTest::pumpUntil ([this]
                                      { return actions.messages.size() >= 2; },
                                      2000));
    // Leaves time for a surplus third message, which the wait above would not have noticed.
    pump (50);
    EXPECT_EQ (actions.messages, juce::StringArray ("load_data", "logout"));
}

TEST_F (AccountMenuTest, TheManualOpensThroughTheLinkOpener)
{
    juce::StringArray launched;
    // Stands in for starting a program: it keeps the arguments and reports success, so no browser
    // opens.
    Tazu::LinkOpener::setLauncher ([&] (const juce::StringArray& arguments)
                                   { launched = arguments;
                                     return true; });
    menu->perform (AccountMenu::showUserManual);
    // The launcher captures a local variable by reference, so it is removed before that goes out
    // of scope.
    Tazu::LinkOpener::setLauncher ({});

    const auto expectedUrl = juce::String (service.baseUrl()) + "/dorvo/manual/3";
    EXPECT_EQ (AccountMenu::manualAddress(), expectedUrl);
    // The program and the address are two separate arguments.
    EXPECT_EQ (launched, juce::StringArray ("xdg-open", expectedUrl));
}

TEST_F (AccountMenuTest, VersionHistoryOfTheApplication)
{
    menu->perform (AccountMenu::showVersionHistoryItem);
    auto* d = waitForHistoryDialog();
    ASSERT_NE (d, nullptr);

    // Exactly one request is expected, and the ASSERT also guards the indexing that follows.
    const auto requests = service->requestsTo ("/version/");
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].param ("family"), "dorvo");
    EXPECT_EQ (requests[0].param ("version"), "3.1.8");

    EXPECT_EQ (d->getTitle(), "Version History");
    EXPECT_EQ (d->getParentForModal(), &host);
    EXPECT_NE (d, &dialog); // a dialog of its own, not the shared one
    auto* viewer = findChild<Tazu::MarkdownViewerComponent> (*d);
    ASSERT_NE (viewer, nullptr);
    // The viewer must hold the Markdown file of the demo catalogue unchanged.
    EXPECT_EQ (viewer->getText(),
               juce::File (juce::String (TazuService::TestService::demoCatalogueFolder())).getChildFile ("versions/dorvo.md").loadFileAsString());
    const auto& style = viewer->getStyle();
    EXPECT_EQ (style.colours[0], juce::Colour (0xffffffff));
    EXPECT_EQ (style.colours[1], juce::Colour (0xff57c6f6));
    // Same colour as entry 4 but with another alpha: 0xb2 is about 70 per cent opaque, 0x80 about
    // 50.
    EXPECT_EQ (style.colours[2], juce::Colour (0xb294aac2));
    EXPECT_EQ (style.colours[3], juce::Colour (0xffffffff));
    EXPECT_EQ (style.colours[4], juce::Colour (0x8094aac2));
    EXPECT_EQ (style.font.getHeight(), host.lookAndFeel.getFont (16.0f).getHeight());
    // Width and height are both 400 less than the host's: 1280 - 400 = 880 and 800 - 400 = 400.
    EXPECT_EQ (viewer->getBounds().getWidth(), 880);
    EXPECT_EQ (viewer->getBounds().getHeight(), 400);
    EXPECT_TRUE (host.saveScreenshot ("application-version-history"));
}

TEST_F (AccountMenuTest, AnUnreachableServiceIsAConnectionError)
{
    // Two ways to fail, one with an HTTP answer and one without a connection, must look the same
    // to the user.
    const struct
    {
        const char* what;
        const char* versionUrl; // empty: the service, answering 500
    } cases[] = {
        { "server error", "" },
        { "nothing listening", "https://127.0.0.1:9" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Copied into a String, because the memory getenv points to may change with the next
        // setenv.
        const juce::String saved (std::getenv ("TAZU_VERSION_URL"));
        // Without this the 500 of the first case would still be set up during the second.
        service->clearFaults();
        if (juce::String (c.versionUrl).isNotEmpty())
            setenv ("TAZU_VERSION_URL", c.versionUrl, 1);
        else
        {
            TazuService::Fault fault;
            fault.path = "/version/";
            fault.status = 500;
            service->addFault (fault);
        }

        menu->perform (AccountMenu::showVersionHistoryItem);
        auto* d = waitForHistoryDialog();
        // Put back before the ASSERT, which leaves the test on failure and would otherwise pass
        // the changed address on to later tests.
        setenv ("TAZU_VERSION_URL", saved.toRawUTF8(), 1);
        ASSERT_NE (d, nullptr);
        EXPECT_EQ (d->getTitle(), "Error");
        // The message names the host without its port, so both cases give the same text.
        EXPECT_EQ (d->getMessage(), "Can not connect to *127.0.0.1*.");
        EXPECT_EQ (d->getButtonNames(), juce::StringArray ("OK"));
    }
    service->clearFaults();
}

TEST_F (AccountMenuTest, LicensingInformationLendsTheLicenceViewerToTheSharedDialog)
{
    auto& recorder = *behaviour;
    menu->perform (AccountMenu::showLicensingInformationItem);

    // The behaviour records the request and opens nothing, so the dialog is still closed while the
    // checks below look at it.
    ASSERT_EQ (recorder.dialogs.size(), 1u);
    const auto& request = recorder.dialogs.front();
    EXPECT_EQ (request.title, "Licensing Information");
    EXPECT_TRUE (request.message.isEmpty());
    EXPECT_EQ (request.buttons, " OK ");
    EXPECT_TRUE (request.substitutions.empty());
    EXPECT_EQ (request.origin, &host);

    // The viewer is already inside the dialog when the request is made, so it is there for the
    // first layout.
    EXPECT_EQ (eulaViewer.getParentComponent(), &dialog);
    EXPECT_EQ (eulaViewer.getText(), AccountMenu::licensingText());
    EXPECT_EQ (eulaViewer.getWidth(), 880);
    EXPECT_EQ (eulaViewer.getHeight(), 400);
    EXPECT_EQ (eulaViewer.getStyle().colours[1], juce::Colour (0xff57c6f6));
    // JUCE's order is top, left, bottom, right: 90 above and 50 on the other sides.
    EXPECT_EQ (dialog.margins, juce::BorderSize<int> (90, 50, 50, 50));
    EXPECT_EQ (dialog.getButtonHeight(), 35);
    EXPECT_EQ (dialog.footerInset, 36);
    ASSERT_TRUE (dialog.onLayout != nullptr);

    // Open it as the dialog helpers do, to look at it.
    auto onResult = request.onResult;
    dialog.setup (request.title, request.message, juce::StringArray::fromTokens (request.buttons, "|", {}), {});
    // The callback is captured by value, so the button press does not depend on the recorder's
    // list, which is cleared further down.
    dialog.show (host, [onResult] (int button)
                 { onResult (button); });
    pump (150);
    EXPECT_TRUE (host.saveScreenshot ("licensing-information"));
    host.setSize (1400, 900);
    pump (50);
    // The lent viewer follows the host, again with 400 less each way: 1400 - 400 = 1000 and 900 -
    // 400 = 500.
    EXPECT_EQ (eulaViewer.getWidth(), 1000);
    EXPECT_EQ (eulaViewer.getHeight(), 500);

    // " OK " gives the viewer back: it is no longer in the dialog, which lays out no more.
    dialog.getButton (0).triggerClick();
    ASSERT_TRUE (TazuTest::pumpUntil ([this]
                                      { return ! dialog.isShown(); },
                                      2000));
    EXPECT_NE (eulaViewer.getParentComponent(), &dialog);
    EXPECT_TRUE (dialog.onLayout == nullptr);

    // A second time it is lent again, once.
    recorder.dialogs.clear();
    menu->perform (AccountMenu::showLicensingInformationItem);
    // Asked again while the first request is still unanswered, so the viewer is already in the
    // dialog.
    menu->perform (AccountMenu::showLicensingInformationItem);
    EXPECT_EQ (eulaViewer.getParentComponent(), &dialog);
    int viewers = 0;
    for (auto* child : dialog.getChildren())
        viewers += child == &eulaViewer ? 1 : 0;
    EXPECT_EQ (viewers, 1);

    // A menu that goes while its viewer is lent takes it back.
    menu.reset();
    // The fixture owns both the viewer and the dialog, and they outlive the menu. A layout
    // callback left behind would call into a deleted object.
    EXPECT_NE (eulaViewer.getParentComponent(), &dialog);
    EXPECT_TRUE (dialog.onLayout == nullptr);
}

TEST (AccountMenuLicensing, EveryLinkedLibraryHasItsNotice)
{
    const auto text = AccountMenu::licensingText();
    // On Linux this lists the files mapped into the running process, so the check follows what is
    // really loaded and not a list kept by hand.
    const auto maps = juce::File ("/proc/self/maps").loadFileAsString();

    // The leading slash ties each entry to the start of a file name, and the dot in "/libz." keeps
    // it from matching names such as libzstd. libssl and libcrypto share one notice but count as
    // two.
    const struct
    {
        const char* library; // as mapped into this process
        const char* heading;
    } libraries[] = {
        { "/libcurl", "# libcurl" },
        { "/libssl", "# OpenSSL" },
        { "/libcrypto", "# OpenSSL" },
        { "/libnghttp2", "# nghttp2" },
        { "/libwebp", "# libwebp" },
        { "/libgif", "# giflib" },
        { "/libpng16", "# libpng" },
        { "/libjpeg", "# libjpeg" },
        { "/libz.", "# zlib" },
        { "/libfreetype", "# FreeType" },
    };
    int mapped = 0;
    for (const auto& l : libraries)
        if (maps.contains (l.library))
        {
            ++mapped;
            // The line breaks on both sides demand a heading of exactly this level and name on its
            // own line.
            EXPECT_TRUE (text.contains ("\n" + juce::String (l.heading) + "\n")) << l.library;
        }
    // Without a lower bound the loop would pass with nothing checked if no library name matched.
    // Two of the ten may be absent.
    EXPECT_GE (mapped, 8); // the program's libraries are in this test process too

    // No line break is asked for in front, so a heading at the very start of the text counts too.
    for (const auto* heading : { "# JUCE\n", "# Inter\n", "## PNG Reference Library License version 2\n", "# Apache License 2.0\n" })
        EXPECT_TRUE (text.contains (heading)) << heading;
    EXPECT_TRUE (text.contains ("SIL Open Font License, Version 1.1"));
    EXPECT_TRUE (text.contains ("this software is based in part on the work of the Independent JPEG Group"));
    // GoogleTest is linked into the tests only.
    EXPECT_FALSE (text.containsIgnoreCase ("googletest"));
    EXPECT_FALSE (text.containsIgnoreCase ("google test"));
}

TEST_F (AccountMenuTest, TheMenuOpensAtTheAvatarAndLeavesItNormal)
{
    // A local of the test, so the menu has to be finished with it before the test ends.
    juce::TextButton avatar ("avatar");
    host.addAndMakeVisible (avatar);
    avatar.setBounds (1200, 20, 48, 48);
    pump (100);

    // Puts the button into the state a mouse press leaves it in, so that the return to normal can
    // be seen.
    avatar.setState (juce::Button::buttonDown);
    menu->show (avatar);
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return juce::Component::getCurrentlyModalComponent() != nullptr; },
                                      5000)); // the menu opened
    // The open menu is the modal component. As a child of the host it is not a desktop window of
    // its own.
    EXPECT_TRUE (host.isParentOf (juce::Component::getCurrentlyModalComponent())) << "inside the avatar's parent";
    juce::PopupMenu::dismissAllActiveMenus();
    // The dismissal is reported through the message loop, so the button changes back some time
    // after the call.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return avatar.getState() == juce::Button::buttonNormal; },
                                      2000));
    pump (100);
    EXPECT_TRUE (actions.messages.isEmpty()); // dismissed: nothing chosen
    EXPECT_FALSE (logWindow->isVisible());
}
