#include <ProgramDriver.h>
#include <ViewsFixture.h>

#include <gtest/gtest.h>

#include <csignal>

namespace
{
using TazuTest::ProgramDriver;
namespace Spot = TazuTest::Spot;

/** The real program's session flow, driven through its window as a person would. */
class SessionProgram : public ViewsTest::ViewsFixture
{
protected:
    void SetUp() override
    {
        ViewsFixture::SetUp();
        for (const auto& family : service()->catalogue().families)
            program.setLibraryFolder (family.name, program.home().getChildFile ("Libraries").getChildFile (family.name));
    }

    static juce::File screenshotFile (const juce::String& name)
    {
        return juce::File (TAZU_SCREENSHOT_DIR).getChildFile (name + ".png");
    }

    void shoot (const juce::String& name) { EXPECT_TRUE (ProgramDriver::screenshot (screenshotFile (name))); }

    /** Waits until shown() is true, moving the pointer a pixel on the spot and back
        meanwhile: a program that has read input into its X queue handles it only when
        more input arrives (the toolkit's loop looks at that queue then), and so handles a
        click while the pointer is still over its spot. */
    static bool nudgeUntil (const juce::String& window, TazuTest::Point spot, const std::function<bool()>& shown, int timeoutMs = 30000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        for (int i = 1; juce::Time::getMillisecondCounter() < end; ++i)
        {
            if (shown())
                return true;
            ProgramDriver::run ({ "xdotool", "mousemove", "--window", window, juce::String (spot.x + i % 2), juce::String (spot.y) });
        }
        return shown();
    }

    /** Waits until shown() is true after keys: the nudge is a press of Shift alone, which
        leaves the pointer (and an open menu's highlight) where they are. */
    static bool nudgeKeysUntil (const juce::String& window, const std::function<bool()>& shown, int timeoutMs = 30000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < end)
        {
            if (shown())
                return true;
            ProgramDriver::run ({ "xdotool", "key", "--window", window, "shift" });
        }
        return shown();
    }

    /** A click, then the wait until what it does has shown (nudgeUntil). */
    static bool clickUntil (const juce::String& window, TazuTest::Point spot, const std::function<bool()>& shown, int timeoutMs = 30000)
    {
        ProgramDriver::click (window, spot.x, spot.y);
        return nudgeUntil (window, spot, shown, timeoutMs);
    }

    TazuTest::TempFolder folder;
    ProgramDriver program { juce::File (TAZU_DORVO_EXECUTABLE), folder / "home" };
};

TEST_F (SessionProgram, LicenceSignInSignOutAndTheStoredSessionNextTime)
{
    ASSERT_TRUE (program.start());
    const auto window = program.waitForWindow();
    ASSERT_TRUE (window.isNotEmpty());

    // The licence agreement (positions inside the 1113 x 972 window the program opens
    // on a 1920 x 1080 screen): tick the box, then Proceed.
    ASSERT_TRUE (program.waitForLog ("Checking for updates of Tazu Dorvo", 10000));
    ASSERT_TRUE (program.waitForColour (window, Spot::eulaProceed, TazuTest::primaryGreen)) << "the licence agreement did not show";
    shoot ("program-licence-agreement");
    // Ticked, the switch's knob is green at its right end.
    ASSERT_TRUE (clickUntil (window, Spot::eulaTick, [&]
                             { return program.waitForColour (window, { Spot::eulaTick.x + 10, Spot::eulaTick.y }, TazuTest::primaryGreen, true, 300); }))
        << "the licence's tick box did not tick";

    // The sign-in form over the main window.
    ASSERT_TRUE (clickUntil (window, Spot::eulaProceed, [&]
                             { return program.waitForColour (window, Spot::signIn, TazuTest::primaryGreen, true, 300); }))
        << "the sign-in form did not show";
    shoot ("program-sign-in-form");
    ProgramDriver::type (window, service().username());
    ProgramDriver::key (window, "Tab");
    ProgramDriver::type (window, service().password());
    ProgramDriver::key (window, "Return");

    ASSERT_TRUE (nudgeKeysUntil (window, [&]
                                 { return program.waitForLog ("Start up time: ", 300); }))
        << program.logText();
    shoot ("program-catalogue");

    // Sign out through the account menu behind the avatar (its last item).
    const auto beforeMenu = program.capture (window);
    ASSERT_TRUE (clickUntil (window, { 1032, 71 }, [&]
                             { return program.waitForChange (window, { 912, 115, 150, 60 }, beforeMenu, 300); }))
        << "the account menu did not show";
    shoot ("program-account-menu");
    ProgramDriver::key (window, "Up");
    ProgramDriver::key (window, "Return");
    ASSERT_TRUE (nudgeKeysUntil (window, [&]
                                 { return program.waitForDialog (window, true, 600); }))
        << "the sign-out dialog did not show";
    shoot ("program-logout-dialog");
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! service()->requestsTo ("/logout/").empty(); },
                            5000));

    // "Login again": the form opens with the name kept; the password is typed again.
    ASSERT_TRUE (clickUntil (window, { 481, 586 }, [&]
                             { return program.waitForColour (window, Spot::signIn, TazuTest::primaryGreen, true, 300); }))
        << "the sign-in form did not show again";
    ProgramDriver::type (window, service().password());
    ProgramDriver::key (window, "Return");
    ASSERT_TRUE (nudgeKeysUntil (window, [&]
                                 { return pumpUntil ([&]
                                                     { return service()->requestsTo ("/products/owned/").size() == 2; },
                                                     300); }));
    EXPECT_EQ (service()->requestsTo ("/login/").size(), 2u);

    program.terminate();
    ASSERT_TRUE (program.waitForExit (20000));
    EXPECT_EQ (program.exitCode(), 0);

    // The next start signs in with the stored session, without the form.
    service()->clearRequests();
    ASSERT_TRUE (program.start());
    const auto again = program.waitForWindow();
    ASSERT_TRUE (again.isNotEmpty());
    ASSERT_TRUE (pumpUntil ([&]
                            { return service()->requestsTo ("/products/owned/").size() == 1; },
                            15000));
    const auto logins = service()->requestsTo ("/login/");
    ASSERT_EQ (logins.size(), 1u);
    EXPECT_NE (logins[0].header ("cookie").find ("tazu_session="), std::string::npos);
    EXPECT_EQ (logins[0].params.count ("password"), 0u);
    ASSERT_TRUE (program.waitForColour (again, Spot::family[0], TazuTest::selectedFamily)) << "the catalogue did not show";
    shoot ("program-stored-session");

    program.terminate();
    ASSERT_TRUE (program.waitForExit (20000));
    EXPECT_FALSE (program.logText().contains (service().password()));
}
} // namespace

namespace
{
class UpdateProgram : public SessionProgram
{
protected:
    void SetUp() override
    {
        SessionProgram::SetUp();
        service()->setLatestAppVersion ("3.2.0");
    }

    /** Starts the program up to the "Update" dialog and presses its " Continue". */
    juce::String startAndContinue (const juce::String& shotName)
    {
        if (! program.start())
            return {};
        const auto window = program.waitForWindow();
        if (window.isEmpty() || ! program.waitForDialog (window))
            return {};
        shoot (shotName);
        // Clicked, the update asks the service for its installer. A pressed button already
        // looks gone, so the wait is for the request: the release may still sit in the
        // display's queue, which the nudges empty.
        if (! clickUntil (window, { 556, 586 }, [&]
                          { return ! program.isRunning() || ! service()->requestsTo ("/downloads/dorvo/").empty(); }))
            ADD_FAILURE() << "the update did not begin";
        return window;
    }
};

TEST_F (UpdateProgram, AnOfferedUpdateStartsTheSignedInstallerSilentlyAndQuits)
{
    ASSERT_TRUE (startAndContinue ("program-update-offered").isNotEmpty());
    ASSERT_TRUE (program.waitForExit (30000)) << program.logText();
    EXPECT_EQ (program.exitCode(), 0);

    ASSERT_TRUE (pumpUntil ([&]
                            { return program.installerLog().loadFileAsString().contains ("\"event\":\"finished\""); },
                            20000));
    const auto record = program.installerLog().loadFileAsString();
    EXPECT_TRUE (record.contains ("\"role\":\"app\"")) << record;
    EXPECT_TRUE (record.contains ("\"verysilent\":true")) << record;
    EXPECT_TRUE (record.contains ("\"argv\":[")) << record;
    EXPECT_TRUE (program.home().getChildFile (".local/share/Program Files/Tazu/Tazu Dorvo/version.txt").loadFileAsString().contains ("3.2.0"));
    EXPECT_TRUE (service()->requestsTo ("/login/").empty()) << "no sign-in in a run that updates";
}

TEST_F (UpdateProgram, AnUnsignedInstallerIsNeverStartedAndTheFailureIsShown)
{
    service()->setInstallerSignature (0, TazuService::InstallerSignature::none);
    const auto window = startAndContinue ("program-update-offered-unsigned");
    ASSERT_TRUE (window.isNotEmpty());

    // The user is told, in the "Error" dialog that replaces "Updating to version 3.2.0...".
    ASSERT_TRUE (program.waitForLog ("ERR  - Error shown: Update has failed to download", 20000)) << program.logText();
    const auto log = program.logText();
    EXPECT_TRUE (log.contains ("ERR  - Installer not started: no valid code signature: ")) << "the cause is logged\n"
                                                                                           << log;
    // Its button is drawn a shade darker than the usual green.
    ASSERT_TRUE (program.waitForDialog (window, true, 30000, 40)) << "the error dialog did not show";
    shoot ("program-update-failed");
    EXPECT_TRUE (program.isRunning()) << "the failure dialog stays until the user answers";
    EXPECT_FALSE (program.installerLog().exists());
    EXPECT_TRUE (service()->requestsTo ("/login/").empty());
    program.terminate();
    EXPECT_TRUE (program.waitForExit (20000));
}
} // namespace

namespace
{
TEST_F (SessionProgram, ACrashIsUploadedTwoSecondsIntoTheNextRun)
{
    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow().isNotEmpty());
    ASSERT_TRUE (program.waitForLog ("Checking for updates of Tazu Dorvo", 10000));
    ::kill (program.processId(), SIGSEGV);
    ASSERT_TRUE (program.waitForExit (20000));
    const auto dumps = program.dataFolder().getChildFile ("crashes").findChildFiles (juce::File::findFiles, false, "*.dmp");
    ASSERT_EQ (dumps.size(), 1);

    const auto started = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (program.start());
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! service()->crashUploads().empty(); },
                            20000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - started, 2000u) << "not before 2000 ms";
    EXPECT_EQ (service()->crashUploads().size(), 1u);

    // The newest uploaded dump's time is kept, so the next run sends nothing again.
    ASSERT_TRUE (pumpUntil ([&]
                            { return program.dataFolder().getChildFile ("settings.json").loadFileAsString().contains ("lastCrashUpload"); },
                            10000));
    program.terminate();
    ASSERT_TRUE (program.waitForExit (20000));
    const auto settingsText = program.dataFolder().getChildFile ("settings.json").loadFileAsString();
    EXPECT_FALSE (settingsText.contains ("\"lastCrashUpload\": 0")) << settingsText;

    // The third run looks for dumps (two seconds in) and finds none to send.
    const juce::String nothingToSend ("INFO - No new crash logs to upload");
    const auto before = program.logCount (nothingToSend);
    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow().isNotEmpty());
    ASSERT_TRUE (program.waitForLog (nothingToSend, 20000, before + 1)) << program.logText();
    EXPECT_EQ (service()->crashUploads().size(), 1u);
    program.terminate();
    EXPECT_TRUE (program.waitForExit (20000));
}
} // namespace
