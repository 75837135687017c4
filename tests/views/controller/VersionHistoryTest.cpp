/*
 * Checks how a controller requests a product's version history and shows the outcome, with a local
 * test service answering. A request leaves the controller busy while the message loop runs and
 * ends in a dialog, with markdown text on success or a connection message on failure. Faults are
 * added to the service before the request to delay, refuse or cut its reply, and the service's
 * record shows what was sent. The last tests cover requests that are overtaken by a newer one or
 * outlive their controller.
 */
#include "ControllerFixture.h"

#include "controller/Controller.h"

#include <WindowTestSupport.h>

namespace
{
// The expected text is read from the demo catalogue itself, so editing a history there needs no
// change in the tests. A file that cannot be read gives an empty string.
juce::String serviceText (const char* versionsFile)
{
    return juce::File (juce::String (TazuService::TestService::demoCatalogueFolder()))
        .getChildFile ("versions")
        .getChildFile (versionsFile)
        .loadFileAsString();
}

class VersionHistoryTest : public ServiceManagerFixture
{
protected:
    void SetUp() override
    {
        ServiceManagerFixture::SetUp();
        // A fatal failure in the base set-up returns only from that function, so without this
        // check the lines below could dereference a null behaviour or manager.
        if (HasFatalFailure())
            return;
        host = std::make_unique<DialogHost>();
        controller = std::make_unique<Controller> (*host, *behaviour, *manager);
        // Drops what set-up itself may have sent, so that the tests count from zero.
        service->clearRequests();
    }

    void TearDown() override
    {
        // The controller was built on the host and on the base fixture's objects, so it goes
        // before them.
        controller.reset();
        host.reset();
        ServiceManagerFixture::TearDown();
    }

    VersionHistory& history() { return controller->getVersionHistory(); }

    /** Waits for the request to end in a dialog on screen. */
    Tazu::ModalDialog* waitForDialog (int timeoutMs = 8000)
    {
        // Both conditions are needed: a dialog left from an earlier request may still be there
        // while the new one runs. The result is ignored because a timeout shows below as a null or
        // hidden dialog.
        TazuTest::pumpUntil ([this]
                             { return ! history().isBusy() && history().getDialog() != nullptr; },
                             timeoutMs);
        auto* dialog = history().getDialog();
        if (dialog != nullptr)
            pump (100); // painted
        return dialog != nullptr && dialog->isShown() ? dialog : nullptr;
    }

    std::unique_ptr<DialogHost> host;
    std::unique_ptr<Controller> controller;
};
} // namespace

TEST_F (VersionHistoryTest, AProductsHistoryIsPostedAndShownInTheMarkdownDialog)
{
    // Only the number is passed in; the family and version checked below have to be found from it.
    controller->versionHistory (110001);
    EXPECT_TRUE (history().isBusy()); // the window goes on while the request runs
    auto* dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr);

    const auto requests = service->requestsTo ("/version/");
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].param ("family"), "welko");
    EXPECT_EQ (requests[0].param ("version"), "2.4.1");
    EXPECT_TRUE (requests[0].query.empty()); // form fields, not the address
    EXPECT_EQ (requests[0].header ("content-type"), "application/x-www-form-urlencoded");

    EXPECT_EQ (dialog->getTitle(), "Version History");
    EXPECT_TRUE (dialog->getMessage().isEmpty());
    EXPECT_EQ (dialog->getButtonNames(), juce::StringArray ("OK"));
    EXPECT_EQ (dialog->margins, juce::BorderSize<int> (90, 50, 50, 50));
    EXPECT_EQ (dialog->footerInset, 36);
    EXPECT_EQ (dialog->getButtonHeight(), 35);
    EXPECT_EQ (dialog->getParentForModal(), host.get());

    auto* viewer = findChild<Tazu::MarkdownViewerComponent> (*dialog);
    ASSERT_NE (viewer, nullptr);
    EXPECT_EQ (viewer->getText(), serviceText ("welko.md"));
    // The viewer is 400 smaller than the host each way: 1280 x 800 gives 880 x 400, and the later
    // 1400 x 900 gives 1000 x 500.
    EXPECT_EQ (viewer->getWidth(), 1280 - 400);
    EXPECT_EQ (viewer->getHeight(), 800 - 400);
    const auto& style = viewer->getStyle();
    // The first byte of each colour is its alpha: 0xb2 is 178 of 255, about 70 % white, and 0x80
    // about half.
    EXPECT_EQ (style.colours[0], juce::Colour (0xffffffff));
    EXPECT_EQ (style.colours[1], juce::Colour (0xffffffff));
    EXPECT_EQ (style.colours[2], juce::Colour (0xb2ffffff));
    EXPECT_EQ (style.colours[3], juce::Colour (0xffffffff));
    EXPECT_EQ (style.colours[4], juce::Colour (0x80ffffff));
    EXPECT_EQ (style.fontSizes, (std::array<float, 4> { 18.0f, 30.0f, 16.0f, 16.0f }));
    EXPECT_EQ (style.headingMarginsTop, (std::array<int, 3> { 0, 0, 5 }));
    EXPECT_EQ (style.headingMarginsBottom, (std::array<int, 3> { 0, 10, 5 }));
    EXPECT_EQ (style.cornerSize, 8.0f);

    // The viewer follows the window.
    host->setSize (1400, 900);
    pump (50);
    EXPECT_EQ (viewer->getWidth(), 1000);
    EXPECT_EQ (viewer->getHeight(), 500);
    host->setSize (1280, 800);
    pump (100);
    EXPECT_TRUE (host->saveScreenshot ("product-version-history"));

    // "OK" closes the dialog, which then goes.
    dialog->getButton (0).triggerClick();
    // The raw dialog pointer must not be used from here on, so the host is searched instead.
    EXPECT_TRUE (TazuTest::pumpUntil ([this]
                                      { return history().getDialog() == nullptr; },
                                      3000));
    EXPECT_EQ (findChild<Tazu::ModalDialog> (*host), nullptr);
}

TEST_F (VersionHistoryTest, NoReplyIsAConnectionError)
{
    // An error status and a reply cut off halfway must look the same to the user, so one set of
    // expectations serves all cases.
    const struct
    {
        const char* what;
        int status;
        TazuService::Fault::Body body;
    } cases[] = {
        { "server error", 500, TazuService::Fault::Body::normal },
        { "unknown family", 404, TazuService::Fault::Body::normal },
        { "connection dropped mid-body", 0, TazuService::Fault::Body::dropMidBody },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Faults would otherwise pile up, and an earlier case could decide the outcome of a later
        // one.
        service->clearFaults();
        TazuService::Fault fault;
        fault.path = "/version/";
        fault.status = c.status;
        fault.body = c.body;
        service->addFault (fault);

        // The dialog of the previous case was not closed, so from the second round on this also
        // starts a request with an error still up.
        controller->versionHistory (110001);
        auto* dialog = waitForDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getTitle(), "Error");
        EXPECT_EQ (dialog->getMessage(), "Can not connect to *127.0.0.1*.");
        EXPECT_EQ (dialog->getButtonNames(), juce::StringArray ("OK"));
        EXPECT_EQ (dialog->margins, juce::BorderSize<int> (120, 80, 36, 80));
        EXPECT_EQ (dialog->footerInset, 36);
        EXPECT_EQ (dialog->getButtonHeight(), 35);
        EXPECT_EQ (findChild<Tazu::MarkdownViewerComponent> (*dialog), nullptr);
    }
    EXPECT_TRUE (host->saveScreenshot ("version-history-error"));
}

TEST_F (VersionHistoryTest, AServerThatNeverAnswersEndsInTheErrorWithoutFreezingTheWindow)
{
    TazuService::Fault silent;
    silent.path = "/version/";
    // Must stay longer than the wait below, requestTimeoutMs plus 5000, so that the error comes
    // from the request's own timeout and not from a late reply.
    silent.delayMs = 60000;
    service->addFault (silent);

    int ticks = 0;
    // Timer callbacks run on the message thread, so the count grows only while the message loop is
    // turning.
    struct Ticker : juce::Timer
    {
        explicit Ticker (int& t) : count (t) {}
        void timerCallback() override { ++count; }
        int& count;
    } ticker (ticks);
    ticker.startTimer (100);

    controller->versionHistory (110001);
    ASSERT_TRUE (history().isBusy());
    EXPECT_EQ (history().getDialog(), nullptr);

    auto* dialog = waitForDialog (VersionHistory::requestTimeoutMs + 5000);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle(), "Error");
    // At one tick per 100 ms, more than 10 ticks means the loop ran for over a second; a call that
    // blocked until the timeout would leave the count near zero.
    EXPECT_GT (ticks, 10); // the message loop ran all along
}

TEST_F (VersionHistoryTest, ANewRequestReplacesOneStillRunning)
{
    TazuService::Fault slow;
    slow.path = "/version/";
    slow.delayMs = 1500;
    slow.status = 500;
    // Only the first request is slowed and failed; the second gets the normal reply.
    slow.times = 1;
    service->addFault (slow);

    controller->versionHistory (110001); // would end in the error
    // The first request must have reached the service before the second starts, or the single
    // fault could fall on the second.
    ASSERT_TRUE (TazuTest::pumpUntil ([this]
                                      { return service->requestsTo ("/version/").size() == 1; },
                                      3000));
    controller->versionHistory (120001);
    auto* dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle(), "Version History");
    auto* viewer = findChild<Tazu::MarkdownViewerComponent> (*dialog);
    ASSERT_NE (viewer, nullptr);
    EXPECT_EQ (viewer->getText(), serviceText ("farnholt.md"));

    // The first request's late end shows nothing: the service answers it, then whatever
    // its end would post has arrived before a message posted behind it.
    ASSERT_TRUE (TazuTest::pumpUntil ([this]
                                      {
                                          // The front entry is the earlier request, and a status
                                          // other than 0 is taken as the sign that it has been
                                          // answered.
                                          const auto requests = service->requestsTo ("/version/");
                                          return ! requests.empty() && requests.front().status != 0; },
                                      20000))
        << "the first request was never answered";
    ASSERT_TRUE (TazuTest::pumpPastPosted()) << "a message posted now never arrived";
    // Comparing the pointer as well as the title also catches a dialog that was replaced by
    // another with the same title.
    EXPECT_EQ (history().getDialog(), dialog);
    EXPECT_EQ (dialog->getTitle(), "Version History");
}

TEST_F (VersionHistoryTest, ARequestOfAControllerThatWentShowsNothing)
{
    TazuService::Fault slow;
    slow.path = "/version/";
    // Long enough for the request to be still open when the controller is destroyed right after
    // the call.
    slow.delayMs = 500;
    service->addFault (slow);

    controller->versionHistory (110001);
    controller.reset(); // cancels and waits for the request
    ASSERT_TRUE (TazuTest::pumpPastPosted()) << "a message posted now never arrived";
    // The host outlives the controller here, so a dialog put up too late would be found among its
    // children.
    EXPECT_EQ (findChild<Tazu::ModalDialog> (*host), nullptr);
}
