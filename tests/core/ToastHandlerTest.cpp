/*
 * Drives showToast and hideAllToasts through a replaceable backend that the whole process shares.
 * Most cases install a recorder, call the two functions as the program would, and then compare the
 * recorder's counts with the ids from getShownToasts. They pin down when the backend is
 * initialised, when an id enters the list and when it leaves. The later cases use the real desktop
 * backend, first with a bus address that leads nowhere and then, where a fake server is built in,
 * with a private session bus. Because the backend is global, it has to be in place before the
 * first toast.
 */
#include "ToastHandler.h"
#include "TestSandbox.h"
#include "platform/DesktopNotifications.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Installs a recording backend for one test and removes it afterwards.
struct RecordingToasts
{
    RecordingToasts()
    {
        auto owned = std::make_unique<Tazu::RecordingToastBackend>();
        // Taken before the move, because owned is empty afterwards and the test still needs a way
        // to reach the recorder.
        backend = owned.get();
        Tazu::setToastBackend (std::move (owned));
    }
    ~RecordingToasts() { Tazu::setToastBackend (nullptr); }

    // Does not own the recorder, so use it only while this object lives; the destructor takes the
    // backend out again.
    Tazu::RecordingToastBackend* backend;
};
} // namespace

TEST (Toasts, ShowInitialisesOnceAndListsTheToast)
{
    RecordingToasts toasts;
    showToast ("Tazu Dorvo", "Download Complete", "Welko and Farnholt Keys were downloaded.");
    showToast ("Tazu Dorvo", "Download Complete", "Another one");

    EXPECT_EQ (toasts.backend->initialiseCalls, 1);
    EXPECT_EQ (toasts.backend->lastAppName, "Tazu Dorvo");
    // The expected id ends in the current day as eight digits: year, month, day.
    EXPECT_EQ (toasts.backend->lastAppUserModelId, "Tazu.Tazu Dorvo.Tazu Dorvo." + juce::Time::getCurrentTime().formatted ("%Y%m%d"));
    // Must stop the test on failure, since the lines below index shown[0] and shown[1].
    ASSERT_EQ (toasts.backend->shown.size(), 2u);
    EXPECT_EQ (toasts.backend->shown[0].title, "Download Complete");
    EXPECT_EQ (toasts.backend->shown[0].message, "Welko and Farnholt Keys were downloaded.");
    EXPECT_EQ (Tazu::getShownToasts(), (std::vector<juce::int64> { toasts.backend->shown[0].id, toasts.backend->shown[1].id }));
}

TEST (Toasts, DismissedToastsAreNotHiddenAgain)
{
    RecordingToasts toasts;
    for (int i = 0; i < 3; ++i)
        showToast ("Tazu Dorvo", "Download Complete", "n" + juce::String (i));
    // A copy, so ids[1] still names the middle toast after the list itself has shrunk.
    const auto ids = Tazu::getShownToasts();
    ASSERT_EQ (ids.size(), 3u);

    // The backend reports dismissals on a thread of its own.
    std::thread ([&]
                 { toasts.backend->dismiss (ids[1]); })
        .join();
    // The join above ends the reporting thread first. Removing the middle id leaves the other two
    // in the order they were shown.
    EXPECT_EQ (Tazu::getShownToasts(), (std::vector<juce::int64> { ids[0], ids[2] }));

    hideAllToasts();
    EXPECT_EQ (toasts.backend->hidden, (std::vector<juce::int64> { ids[0], ids[2] }));
    EXPECT_EQ (toasts.backend->clearCalls, 1);
    EXPECT_TRUE (Tazu::getShownToasts().empty());
}

TEST (Toasts, WithoutSupportOrInitialisationNothingIsShown)
{
    RecordingToasts toasts;
    toasts.backend->supported = false;
    showToast ("Tazu Dorvo", "Download Complete", "x");
    // Support is checked before initialising, so an unsupported system costs no initialise call at
    // all.
    EXPECT_EQ (toasts.backend->initialiseCalls, 0);
    EXPECT_TRUE (toasts.backend->shown.empty());

    toasts.backend->supported = true;
    // A failed initialise ends showToast before anything reaches the backend's show, and the
    // failure is not remembered.
    toasts.backend->initialiseSucceeds = false;
    showToast ("Tazu Dorvo", "Download Complete", "x");
    showToast ("Tazu Dorvo", "Download Complete", "x");
    EXPECT_EQ (toasts.backend->initialiseCalls, 2); // tried again each time
    EXPECT_TRUE (toasts.backend->shown.empty());

    hideAllToasts(); // not initialised: nothing to do
    EXPECT_EQ (toasts.backend->clearCalls, 0);
}

TEST (Toasts, AFailedShowIsNotListed)
{
    RecordingToasts toasts;
    toasts.backend->showSucceeds = false;
    showToast ("Tazu Dorvo", "Download Complete", "x");
    // An id is listed only after its show succeeded, so hideAllToasts below has nothing to hide.
    EXPECT_TRUE (Tazu::getShownToasts().empty());
    hideAllToasts();
    EXPECT_TRUE (toasts.backend->hidden.empty());
}

TEST (Toasts, NoNotificationServiceMeansNoToastAndNoError)
{
    if ((juce::SystemStats::getOperatingSystemType() & juce::SystemStats::Windows) != 0)
        GTEST_SKIP() << "the session bus is Linux's; the Windows toasts are tested by WindowsDesktop";

    // The real backend, pointed at a bus that does not exist.
    const auto previous = juce::SystemStats::getEnvironmentVariable ("DBUS_SESSION_BUS_ADDRESS", {});
    // Set before the backend is created, so it meets the dead address whenever it reads the
    // variable.
    TazuTest::setEnvironment ("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tazu-bus");
    Tazu::setToastBackend (Tazu::createDesktopToastBackend());

    showToast ("Tazu Dorvo", "Download Complete", "x");
    EXPECT_TRUE (Tazu::getShownToasts().empty());
    hideAllToasts();

    Tazu::setToastBackend (nullptr);
    // An unset variable was read as the empty default, so an empty value goes back as null and not
    // as an empty string.
    TazuTest::setEnvironment ("DBUS_SESSION_BUS_ADDRESS", previous.isEmpty() ? nullptr : previous.toRawUTF8());
}

TEST (Toasts, GVariantQuoting)
{
    EXPECT_EQ (Tazu::quoteGVariantString ("plain"), "'plain'");
    // Inside single quotes only the apostrophe and the backslash gain a backslash; the double
    // quotes pass through unchanged.
    EXPECT_EQ (Tazu::quoteGVariantString ("it's \\ \"x\""), "'it\\'s \\\\ \"x\"'");
    EXPECT_EQ (Tazu::quoteGVariantString ("a\nb"), "'a\\nb'");
    // A control character without a short escape is written as a backslash, u and four hex digits,
    // unlike the newline above.
    EXPECT_EQ (Tazu::quoteGVariantString (juce::String::charToString (1)), "'\\u0001'");
    EXPECT_EQ (Tazu::quoteGVariantString ("-x"), "'-x'");
}

#ifdef TAZU_FAKE_NOTIFICATION_SERVER
#include "TestEnvironment.h"

namespace
{
// Reads a child's output line by line as it arrives.
juce::String readLine (juce::ChildProcess& child)
{
    juce::String line;
    char c = 0;
    // Reading one byte at a time leaves the next line untouched for the next call. The loop also
    // ends when the child's output does, which returns what came so far, possibly nothing. The
    // newline is dropped.
    while (child.readProcessOutput (&c, 1) == 1 && c != '\n')
        line << c;
    return line;
}
} // namespace

// The real backend against a notification service on a private session bus.
TEST (Toasts, DesktopNotificationsOverTheSessionBus)
{
    if (! juce::File ("/usr/bin/dbus-daemon").existsAsFile())
        GTEST_SKIP() << "no dbus-daemon";

    TazuTest::TempFolder temp;
    const auto socket = temp / "bus";
    const auto address = "unix:path=" + socket.getFullPathName();
    juce::ChildProcess bus;
    ASSERT_TRUE (bus.start (juce::StringArray { "/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address }, 0));
    // The daemon makes its socket some time after starting, and a connection tried earlier would
    // fail.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return socket.exists(); },
                                      5000));

    const auto previous = juce::SystemStats::getEnvironmentVariable ("DBUS_SESSION_BUS_ADDRESS", {});
    // Set before the server starts, because a child inherits the environment: service and backend
    // then meet on the same private bus.
    setenv ("DBUS_SESSION_BUS_ADDRESS", address.toRawUTF8(), 1);

    juce::ChildProcess server;
    ASSERT_TRUE (server.start (TAZU_FAKE_NOTIFICATION_SERVER));
    ASSERT_EQ (readLine (server), "ready");

    Tazu::setToastBackend (Tazu::createDesktopToastBackend());
    showToast ("Tazu Dorvo", "Download Complete", "Welko 'Keys' and \"Pads\"\\ -x $(id)\nsecond line");
    ASSERT_EQ (Tazu::getShownToasts().size(), 1u);
    // The text arrives whole, with $(id) not expanded. The server prints quotes, backslashes and
    // the newline escaped, which keeps each notification on one line for readLine.
    EXPECT_EQ (readLine (server), "notify 1 Tazu Dorvo|Download Complete|Welko 'Keys' and \\\"Pads\\\"\\\\ -x $(id)\\nsecond line");

    // Dismissed by the user: no longer listed.
    showToast ("Tazu Dorvo", "Download Complete", "dismiss-me");
    EXPECT_EQ (readLine (server), "notify 2 Tazu Dorvo|Download Complete|dismiss-me");
    ASSERT_EQ (Tazu::getShownToasts().size(), 2u);
    EXPECT_TRUE (TazuTest::pumpUntil ([]
                                      { return Tazu::getShownToasts().size() == 1; },
                                      5000));

    hideAllToasts();
    // Toast 2 has already left the list, so only toast 1 is closed.
    EXPECT_EQ (readLine (server), "close 1");
    EXPECT_TRUE (Tazu::getShownToasts().empty());

    // The backend goes before the server and the bus are killed, so it is not left holding a
    // connection to a dead bus.
    Tazu::setToastBackend (nullptr);
    server.kill();
    bus.kill();
    TazuTest::setEnvironment ("DBUS_SESSION_BUS_ADDRESS", previous.isEmpty() ? nullptr : previous.toRawUTF8());
}
#endif
