/*
 * Checks that the log window is made only when something asks for it, and that it then lists lines
 * logged before it existed. The fixture adds the window's state file, the desktop folder and the
 * window name to what the base fixture resets. Tests start the log with AppLog::start() and then
 * reach the window through AppLog::logWindow() or through the sign-in form's support file. The
 * last test asks the X server itself whether a hidden window is mapped.
 */
#include "AppTestSupport.h"

#include <AppLog.h>
#include <LoggingWindow.h>
#include <ModalLogin.h>
#include <platform/KnownFolders.h>
#include <views/style/GUI_LookAndFeel.h>

namespace
{
class AppLogTest : public AppTest::Fixture
{
protected:
    void SetUp() override
    {
        AppTest::Fixture::SetUp();
        Tazu::LoggingWindow::getStateFile().deleteFile();
        Tazu::KnownFolders::desktop().deleteRecursively();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }

    void TearDown() override
    {
        // The name is shared by the whole process, so it is cleared to keep it out of the next
        // test.
        Tazu::setLogWindowName ({});
        Tazu::LoggingWindow::getStateFile().deleteFile();
        Tazu::KnownFolders::desktop().deleteRecursively();
        // The base class withdraws the default look-and-feel, which must happen while the member
        // below still exists.
        AppTest::Fixture::TearDown();
    }

    static bool logWindowExists()
    {
        // Asking through getInstance() would create the log and so disturb what is being checked.
        auto* log = Tazu::Logging::getInstanceWithoutCreating();
        return log != nullptr && log->getExistingWindow() != nullptr;
    }

    static bool listed (const Tazu::LoggingWindow& window, const juce::String& text)
    {
        for (const auto& entry : window.getShownEntries())
            if (entry.text == text)
                return true;
        return false;
    }

    GUI_LookAndFeel lookAndFeel;
};
} // namespace

TEST_F (AppLogTest, TheWindowIsMadeOnFirstUseAndListsTheLinesLoggedBeforeIt)
{
    AppLog::start();
    Tazu::Logging::logMessage ("a line from before the window", Tazu::LogLevel::INFO);
    Tazu::Logging::logMessage ("an error from before the window", Tazu::LogLevel::ERR);
    // Runs pending messages first, so that a window made with a delay would be noticed too.
    TazuTest::pump();
    EXPECT_FALSE (logWindowExists()) << "the log window is not made at start";
    EXPECT_TRUE (Tazu::Logging::getInstance()->getLogFile().existsAsFile()) << "the run's file is open all the same";

    juce::Component owner;
    auto& window = AppLog::logWindow (owner);
    EXPECT_TRUE (logWindowExists());
    EXPECT_EQ (window.getName(), "Tazu Dorvo logging window");
    EXPECT_FALSE (window.isVisible());
    EXPECT_TRUE (listed (window, "a line from before the window"));
    EXPECT_TRUE (listed (window, "an error from before the window"));

    Tazu::Logging::logMessage ("a line from after", Tazu::LogLevel::INFO);
    // Waits instead of checking at once, as the window may take up a new line only when messages
    // run.
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return listed (window, "a line from after"); },
                                      5000));
    EXPECT_EQ (&AppLog::logWindow (owner), &window) << "one window for the run";

    AppLog::stop();
    EXPECT_FALSE (logWindowExists());
}

TEST_F (AppLogTest, TheSignInFormNamesItsSupportFileAfterTheApplicationsLogWindow)
{
    // The form may be the first to ask for the window: it gets the application's name.
    AppLog::start();
    Tazu::Logging::logMessage ("line for the support file", Tazu::LogLevel::INFO);
    Tazu::ModalLogin form (1013);
    const auto file = form.saveLogToDesktop();
    EXPECT_EQ (file.getFileName(), "Tazu Dorvo Support Info.txt");
    EXPECT_TRUE (file.loadFileAsString().contains ("line for the support file"));
    ASSERT_TRUE (logWindowExists());
    EXPECT_FALSE (dynamic_cast<Tazu::LoggingWindow*> (Tazu::Logging::getInstance()->getExistingWindow())->isVisible());
}

namespace
{
/** The X server's map state of a component's native window ("IsUnMapped", "IsViewable"...). */
juce::String mapStateOf (juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return "no native window";
    juce::ChildProcess xwininfo;
    // On X11 the native handle is the window's ID, which xwininfo accepts as a decimal number.
    if (! xwininfo.start (juce::StringArray { "xwininfo", "-id", juce::String ((juce::pointer_sized_uint) peer->getNativeHandle()) }))
        return "xwininfo did not start";
    const auto output = xwininfo.readAllProcessOutput();
    // Keeps the rest of the line after the label: "Map State: IsViewable" gives "IsViewable".
    // Output without the label gives an empty string, which matches none of the expected states.
    return output.fromFirstOccurrenceOf ("Map State: ", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
}
} // namespace

TEST_F (AppLogTest, AWindowMadeHiddenIsNotMappedWhoeverMakesIt)
{
    AppLog::start();
    Tazu::ModalLogin form (1013);
    form.saveLogToDesktop();
    auto* window = dynamic_cast<Tazu::LoggingWindow*> (Tazu::Logging::getInstance()->getExistingWindow());
    ASSERT_NE (window, nullptr);
    // Gives a late request to map the window time to take effect before the state is read.
    TazuTest::pump (200);
    const auto hidden = mapStateOf (*window);
    // Either state will do: the hidden window may have no native window yet, or one that is not
    // mapped.
    EXPECT_TRUE (hidden == "no native window" || hidden == "IsUnMapped") << hidden;

    window->setVisible (true);
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return mapStateOf (*window) == "IsViewable"; },
                                      5000))
        << "the check sees a mapped window: " << mapStateOf (*window);
}
