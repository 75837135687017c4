#include "JourneyDriver.h"

#include <Crc32c.h>

#include <gtest/gtest.h>

namespace
{
using namespace Journeys;

constexpr int farnholtFreeHats = 120103;
constexpr int farnholtTapeKits = 120101;
constexpr int farnholtPlugin = 120001;
constexpr int welkoAnalogBass = 110104; // the demo's outdated expansion

/** Writes members into the program's settings file before it starts. */
void writeSettings (const TazuTest::ProgramDriver& program, const juce::String& json)
{
    const auto file = program.dataFolder().getChildFile ("settings.json");
    file.getParentDirectory().createDirectory();
    auto current = juce::JSON::parse (file);
    auto* object = current.getDynamicObject();
    if (object == nullptr)
    {
        current = juce::var (new juce::DynamicObject());
        object = current.getDynamicObject();
    }
    const auto members = juce::JSON::parse (json);
    for (const auto& [name, value] : members.getDynamicObject()->getProperties())
        object->setProperty (name, value);
    file.replaceWithText (juce::JSON::toString (current));
}

/** The installer runs recorded by the fake installers, one JSON object a line. */
juce::Array<juce::var> installerRuns (const TazuTest::ProgramDriver& program)
{
    juce::Array<juce::var> runs;
    for (const auto& line : juce::StringArray::fromLines (program.installerLog().loadFileAsString()))
        if (line.isNotEmpty())
            runs.add (juce::JSON::parse (line));
    return runs;
}

/** Where the plug-in header's button shows its "Latest Version" check mark. */
const juce::Rectangle<int> pluginHeaderIcon (988, 200, 30, 26);

int greenPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (JourneyFixture::isNear (image.getPixelAt (x, y), primaryGreen, 40))
                ++count;
    return count;
}

/** Pixels of text colour (bright) in a band of the window. */
int brightPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.55f)
                ++count;
    return count;
}

float brightnessAt (const juce::Image& image, Point p)
{
    return image.getPixelAt (p.x, p.y).getPerceivedBrightness();
}

class Journey : public JourneyFixture
{
protected:
    /** Clicks the card and waits until the product's files are there as listed. */
    void installFromCard (Point card, int productId, const juce::String& name)
    {
        const auto before = program.logText().length();
        const auto started = [&]
        { return program.logText().substring (before).contains (name + ": Download Attempt"); };
        click (card);
        if (! waitUntil (started, 15000)) // a click lost on a busy server changed nothing
            click (card);
        ASSERT_TRUE (waitUntil ([&]
                                { return program.logText().substring (before).contains (name + ": Download completed successfully"); },
                                120000))
            << program.logText();
        EXPECT_EQ (wrongFiles (productId), juce::StringArray());
    }

    /** A dialog's cover dims the sidebar's family names. */
    bool dialogCoversTheWindow() { return brightPixels (capture(), { 25, Spot::family[0].y - 8, 110, 16 }) == 0; }

    /** Opens the account menu with a click on the avatar and picks its n-th item (from 1). */
    void chooseFromAccountMenu (int item)
    {
        ASSERT_TRUE (openAccountMenu()) << "the account menu did not open";
        ASSERT_TRUE (moveInAccountMenu (item)) << "Down did not move in the account menu";
        pressKey ("Return");
    }
};

TEST_F (Journey, FirstStartAcceptsTheLicenceSignsInThroughTheFormAndShowsTheFamilies)
{
    // With the message thread's stall monitor asked for: it reports while the program runs
    // and once more when it ends.
    ASSERT_TRUE (launch ({}, { { "TAZU_STALL_REPORT", "1" } }));
    ASSERT_TRUE (acceptLicence()) << program.logText();
    screenshot ("01-sign-in-form");
    ASSERT_TRUE (signInThroughForm (demoUser, demoPassword)) << program.logText();
    ASSERT_TRUE (waitForCatalogue()) << program.logText();
    ASSERT_TRUE (waitForColour (Spot::family[0], juce::Colour (0xff252f3a))) << "the first family is selected";
    // Icons and the avatar arrive on their own threads: the account's picture (a violet
    // disc) in the avatar.
    ASSERT_TRUE (waitUntil ([this]
                            { return capture().getPixelAt (Spot::avatar.x, Spot::avatar.y).getSaturation() > 0.2f; },
                            30000))
        << "the account's picture did not arrive";
    ASSERT_TRUE (screenshot ("01-first-start"));

    const auto image = capture();
    // The three families, in their order, and nothing below them.
    for (auto spot : Spot::family)
        EXPECT_GT (brightPixels (image, { 25, spot.y - 8, 110, 16 }), 20) << spot.y;
    EXPECT_EQ (brightPixels (image, { 25, 326 - 8, 110, 16 }), 0);
    // The selected family's grid: four cards with their tiles and names.
    for (auto card : Spot::card)
        EXPECT_GT (brightPixels (image, { card.x - 60, 608, 120, 30 }), 20) << card.x;
    // The account's picture from the service (a violet disc) in the avatar.
    const auto avatar = image.getPixelAt (Spot::avatar.x, Spot::avatar.y);
    EXPECT_GT (avatar.getSaturation(), 0.2f) << avatar.toDisplayString (false);
    EXPECT_TRUE (program.dataFolder().getChildFile ("avatar.png").existsAsFile());

    // The licence stays accepted and the session stored; the password is nowhere.
    const auto settingsText = program.dataFolder().getChildFile ("settings.json").loadFileAsString();
    EXPECT_TRUE (settingsText.contains ("eula_version")) << settingsText;
    EXPECT_TRUE (program.dataFolder().getChildFile ("cookies_dorvo.json").loadFileAsString().contains ("tazu_session"));
    EXPECT_TRUE (program.logText().contains ("Message thread: longest stall ")) << program.logText();
    EXPECT_TRUE (stop());
    EXPECT_TRUE (program.logText().contains ("Message thread: longest stall of the run ")) << program.logText();
    for (const auto& f : program.home().findChildFiles (juce::File::findFiles, true))
    {
        if (f.getSize() < 4 * 1024 * 1024)
        {
            EXPECT_FALSE (f.loadFileAsString().contains (demoPassword)) << f.getFullPathName();
        }
    }
}

TEST_F (Journey, InstallsAnExpansionFromItsCardWithProgressAndAToast)
{
    NotificationService notifications (folder / "dbus");
    ASSERT_TRUE (notifications.ok()) << "the stand-in notification service did not start";

    // Slow enough to watch: the expansion's bodies trickle.
    TazuService::Fault slow;
    slow.path = "/files/" + std::to_string (farnholtFreeHats) + "/*";
    slow.body = TazuService::Fault::Body::trickle;
    slow.trickleBytesPerSecond = 12000;
    const auto fault = service()->addFault (slow);

    ASSERT_TRUE (launchSignedIn ({ { "DBUS_SESSION_BUS_ADDRESS", notifications.address() } })) << program.logText();
    const auto card = Spot::card[1];
    const auto tileCorner = Point { card.x - 58, card.y - 60 };
    ASSERT_TRUE (waitForIcon (card)) << "the card's icon did not show";
    const auto before = capture();
    const auto idle = brightnessAt (before, tileCorner);
    EXPECT_LT (before.getPixelAt (card.x, card.y).getRed(), before.getPixelAt (card.x, card.y).getBlue()) << "a grey icon";

    click (card);
    ASSERT_TRUE (program.waitForLog ("Farnholt Free Hats: Download Attempt 1", 30000)) << program.logText();
    // The ring's dark cover over the tile while it downloads.
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    float busy = idle;
    while (juce::Time::getMillisecondCounter() < end && busy >= idle - 0.02f)
        busy = brightnessAt (capture(), tileCorner);
    EXPECT_LT (busy, idle - 0.02f) << "no progress ring over the card";
    screenshot ("02-card-downloading");

    const auto grid = capture();
    click (Spot::queue);
    // The first card (not the one with the moving ring) gives way to the queue.
    ASSERT_TRUE (waitForChange ({ Spot::card[0].x - 58, Spot::card[0].y - 60, 116, 116 }, grid)) << "the queue did not show";
    screenshot ("02-queue-downloading");
    click (Spot::family[0]);

    ASSERT_TRUE (program.waitForLog ("Farnholt Free Hats: Download completed successfully", 120000)) << program.logText();
    service()->removeFault (fault);

    const auto toast = notifications.nextLine (20000);
    EXPECT_TRUE (toast.contains ("|Download Complete|")) << toast;
    EXPECT_TRUE (toast.contains ("Farnholt Free Hats")) << toast;

    // The icon turns from grey to its colours once the files are there.
    EXPECT_TRUE (waitUntil ([&]
                            {
                                const auto icon = capture().getPixelAt (card.x, card.y);
                                return icon.getRed() > icon.getBlue() + 40; },
                            20000))
        << capture().getPixelAt (card.x, card.y).toDisplayString (false);
    screenshot ("02-card-installed");
    EXPECT_EQ (wrongFiles (farnholtFreeHats), juce::StringArray()) << program.logText();
    ASSERT_TRUE (stop());
    EXPECT_EQ (storedStatus (farnholtFreeHats), 3);
    EXPECT_FALSE (program.logText().contains ("Message thread:")) << "the stall monitor runs unasked";
}

TEST_F (Journey, InstallsThePluginFromItsHeaderWithTheChosenFormats)
{
    // VST3 switched off: the installer is told to install the product's other format only.
    writeSettings (program, R"({"formats": {"vst2": true, "vst3": false, "aax": true}})");
    service()->setInstallerBehaviour (farnholtPlugin, { { "delayMs", 5000 } });
    ASSERT_TRUE (launchSignedIn()) << program.logText();
    EXPECT_EQ (greenPixels (capture(), pluginHeaderIcon), 0) << "no check mark before the install";

    click (Spot::pluginButton);
    // Three expansions are missing: "Install required" takes only the plug-in.
    ASSERT_TRUE (waitForDialog()) << "no \"Install All?\" question";
    screenshot ("03-install-all-question");
    ASSERT_TRUE (answerDialog (false)) << program.logText();

    ASSERT_TRUE (program.waitForLog ("Running installer:", 120000)) << program.logText();
    ASSERT_TRUE (waitUntil ([this]
                            { return dialogCoversTheWindow(); },
                            10000))
        << "no \"Install\" dialog while the installer runs";
    screenshot ("03-install-dialog");

    ASSERT_TRUE (waitUntil ([this]
                            { return installerRuns (program).size() >= 2; },
                            120000));
    const auto runs = installerRuns (program);
    const auto vst2 = program.home().getChildFile (".local/share/Program Files/VSTPlugins").getFullPathName();
    EXPECT_TRUE (program.logText().contains ("Setup.exe\" /verysilent /sp- /DIR=\"" + vst2 + "\" /COMPONENTS=\"aax\""))
        << program.logText();
    EXPECT_EQ (juce::JSON::toString (runs[0]["components"], true), "[\"aax\"]");
    EXPECT_EQ (runs[0]["productId"], juce::var (farnholtPlugin));
    EXPECT_EQ ((int) runs[1]["exitCode"], 0);
    ASSERT_EQ (runs[1]["written"].size(), 1) << juce::JSON::toString (runs[1]);
    EXPECT_TRUE (runs[1]["written"][0].toString().endsWith ("Farnholt.aaxplugin"));
    EXPECT_EQ (wrongFiles (farnholtPlugin), juce::StringArray()) << "the plug-in's own content";
    EXPECT_EQ (presentFiles (farnholtTapeKits), 0) << "no expansion was asked for";

    // The dialog goes and the header shows the installed version.
    ASSERT_TRUE (waitUntil ([this]
                            { return ! dialogCoversTheWindow(); },
                            30000));
    ASSERT_TRUE (waitUntil ([&]
                            { return greenPixels (capture(), pluginHeaderIcon) > 10; },
                            30000))
        << "no \"Latest Version\" check mark\n"
        << program.logText();
    screenshot ("03-plugin-installed");
    ASSERT_TRUE (stop());
    EXPECT_EQ (storedStatus (farnholtPlugin), 3);
}

TEST_F (Journey, CancelsADownloadFromTheQueueHeaderAndFromTheCard)
{
    TazuService::Fault slow;
    slow.path = "/files/" + std::to_string (farnholtTapeKits) + "/*";
    slow.body = TazuService::Fault::Body::trickle;
    slow.trickleBytesPerSecond = 4000;
    service()->addFault (slow);
    ASSERT_TRUE (launchSignedIn()) << program.logText();
    const auto card = Spot::card[3];
    const auto pill = Point { card.x - 40, card.y + 48 };
    ASSERT_TRUE (waitForIcon (card)) << "the card's icon did not show";
    const auto idlePill = capture().getPixelAt (pill.x, pill.y);

    struct Case
    {
        const char* how;
        Point button;
    };
    for (const auto& c : { Case { "queue header", { 954, 342 } }, Case { "card", card } })
    {
        SCOPED_TRACE (c.how);
        service()->clearRequests();
        const auto attempts = program.logText().length();
        click (card);
        ASSERT_TRUE (waitUntil ([&]
                                { return program.logText().substring (attempts).contains ("Farnholt Tape Kits: Download Attempt 1"); }))
            << program.logText();
        // Transfers are under way (the bodies trickle, so files stay partial for a while).
        ASSERT_TRUE (waitUntil ([&]
                                { return ! service()->requestsTo ("/files/" + std::to_string (farnholtTapeKits) + "/").empty(); },
                                30000));
        const auto expansionFiles = [this]
        {
            juce::Array<juce::File> files;
            for (auto sub : { "Kits/Tape", "Samples/Tape" })
                files.addArray (libraryOf ("Farnholt").getChildFile (sub).findChildFiles (juce::File::findFiles, true));
            return files;
        };
        // At 4000 bytes a second a transfer fills its first 64 KiB write after about 16 s:
        // the first partial file can take twice that on a busy machine.
        ASSERT_TRUE (waitUntil ([&]
                                { return ! expansionFiles().isEmpty(); },
                                90000))
            << "no partial file of the expansion";
        click (c.button);
        ASSERT_TRUE (waitForDialog()) << "no \"Cancel\" question";
        screenshot (juce::String ("05-cancel-question-") + (c.button.x == card.x ? "card" : "queue"));
        ASSERT_TRUE (answerDialog (true)) << "no \"Cancel\" question";

        // Nothing of the expansion is left, not even a partial file (the plug-in it needs
        // may go on downloading after a cancel from the card).
        ASSERT_TRUE (waitUntil ([&]
                                { return expansionFiles().isEmpty(); },
                                30000))
            << expansionFiles().getFirst().getFullPathName();
        ASSERT_TRUE (waitUntil ([&]
                                { return isNear (capture().getPixelAt (pill.x, pill.y), idlePill, 8); },
                                20000))
            << "the card is not back to its download pill";
        EXPECT_FALSE (program.logText().substring (attempts).contains ("Farnholt Tape Kits: Download completed successfully"));
    }
    screenshot ("05-cancelled");
    ASSERT_TRUE (stop());
    EXPECT_EQ (storedStatus (farnholtTapeKits), 2);
}

TEST_F (Journey, VerifyFromTheCardMenuRestoresADeletedAndAnAlteredFile)
{
    ASSERT_TRUE (launchSignedIn()) << program.logText();
    installFromCard (Spot::card[1], farnholtFreeHats, "Farnholt Free Hats");

    const auto listed = service()->fileList (farnholtFreeHats);
    ASSERT_GE (listed.size(), 2u);
    const auto deleted = onDisk (listed[0].name);
    const auto altered = onDisk (listed[1].name);
    ASSERT_TRUE (deleted.deleteFile());
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (altered.loadFileAsData (bytes));
        static_cast<char*> (bytes.getData())[bytes.getSize() / 2] ^= 0x5a;
        ASSERT_TRUE (altered.replaceWithData (bytes.getData(), bytes.getSize()));
    }
    ASSERT_EQ (wrongFiles (farnholtFreeHats).size(), 2);

    chooseFromCardMenu (Spot::card[1], 1); // "Verify"
    ASSERT_TRUE (waitUntil ([this]
                            { return wrongFiles (farnholtFreeHats).isEmpty(); },
                            120000))
        << wrongFiles (farnholtFreeHats).joinIntoString (", ") << "\n"
        << program.logText();
    EXPECT_TRUE (program.logText().contains ("Farnholt Free Hats: Files missing: 1")) << program.logText();
    screenshot ("06-verified");
    ASSERT_TRUE (stop());
    EXPECT_EQ (storedStatus (farnholtFreeHats), 3);
}

TEST_F (Journey, UninstallsWithTheConfirmationAndWithoutItWhenSwitchedOff)
{
    for (const bool confirm : { true, false })
    {
        SCOPED_TRACE (confirm ? "confirmation on" : "confirmation off");
        writeSettings (program, confirm ? R"({"confirmDestructive": true})" : R"({"confirmDestructive": false})");
        if (confirm)
            ASSERT_TRUE (launchSignedIn()) << program.logText();
        else
            ASSERT_TRUE (launch() && waitForCatalogue (2)) << program.logText(); // the stored session signs in
        installFromCard (Spot::card[1], farnholtFreeHats, "Farnholt Free Hats");
        ASSERT_GT (presentFiles (farnholtFreeHats), 0);

        chooseFromCardMenu (Spot::card[1], 2); // "Uninstall", after "Verify"
        if (confirm)
        {
            ASSERT_TRUE (waitForDialog()) << "no \"Uninstall\" question";
            screenshot ("07-uninstall-question");
            ASSERT_TRUE (answerDialog (true)) << "no \"Uninstall\" question";
        }
        ASSERT_TRUE (waitUntil ([this]
                                { return presentFiles (farnholtFreeHats) == 0; },
                                60000))
            << program.logText();
        EXPECT_TRUE (waitForNoDialog (5000));
        ASSERT_TRUE (stop());
        EXPECT_EQ (storedStatus (farnholtFreeHats), 2);
    }
}

TEST_F (Journey, SignsOutAndInAgainAndARestartSignsInSilentlyWithTheStatesRestored)
{
    ASSERT_TRUE (launchSignedIn()) << program.logText();
    installFromCard (Spot::card[1], farnholtFreeHats, "Farnholt Free Hats");

    // Account menu, last item: "Log out"; then "Login again" in the "Logout" dialog.
    ASSERT_TRUE (openAccountMenu()) << "the account menu did not open";
    ASSERT_TRUE (moveInAccountMenu (6)) << "Down did not move in the account menu";
    TazuTest::ProgramDriver::run ({ "xdotool", "key", "Return" });
    ASSERT_TRUE (waitUntil ([this]
                            { return ! service()->requestsTo ("/logout/").empty(); },
                            30000))
        << "no sign-out request";
    ASSERT_TRUE (waitForDialog()) << "no \"Logout\" dialog";
    screenshot ("09-logged-out");
    ASSERT_TRUE (answerDialog (false)) << "no \"Logout\" dialog";
    const auto catalogueRequests = service()->requestsTo ("/products/owned/").size();
    ASSERT_TRUE (signInThroughForm (demoUser, demoPassword)) << program.logText();
    ASSERT_TRUE (waitUntil ([&]
                            { return service()->requestsTo ("/products/owned/").size() > catalogueRequests; },
                            30000))
        << "the catalogue was not read again";
    ASSERT_TRUE (program.waitForLog ("Family: Farnholt @", 60000, 2)) << program.logText();
    ASSERT_TRUE (waitUntil ([this]
                            { return isNear (capture().getPixelAt (Spot::family[0].x, Spot::family[0].y), juce::Colour (0xff252f3a)); },
                            30000));
    ASSERT_TRUE (stop());
    EXPECT_EQ (storedStatus (farnholtFreeHats), 3) << program.logText();

    // A restart: neither the licence nor the form; the stored session signs in.
    const auto logins = service()->requestsTo ("/login/dorvo/").size();
    ASSERT_TRUE (launch()) << program.logText();
    ASSERT_TRUE (waitForCatalogue (2)) << program.logText();
    EXPECT_EQ (service()->requestsTo ("/login/dorvo/").size(), logins + 1);
    EXPECT_FALSE (service()->requestsTo ("/login/dorvo/").back().params.count ("password"));
    // The icons arrive on their own threads.
    const auto coloured = [] (juce::Colour icon)
    { return icon.getRed() > icon.getBlue() + 40; };
    EXPECT_TRUE (waitUntil ([&]
                            { return coloured (capture().getPixelAt (Spot::card[1].x, Spot::card[1].y)); },
                            20000))
        << "the installed expansion's icon is grey";
    const auto image = capture();
    EXPECT_FALSE (findPrimaryButton (image).has_value()) << "a licence or sign-in form shows";
    EXPECT_TRUE (coloured (image.getPixelAt (Spot::card[1].x, Spot::card[1].y)));
    screenshot ("09-restarted");
    // The restored state needs no new check of the installed expansion.
    EXPECT_EQ (program.logText().fromLastOccurrenceOf ("Start up time:", false, false).indexOf ("Farnholt Free Hats:"), -1)
        << program.logText();
}

TEST_F (Journey, QuitWhileDownloadingAsksAndQuitWhileAnInstallerRunsWaits)
{
    const Point closeButton { 1090, 15 };

    // Downloading: "Continue" keeps it running, "Exit" ends it.
    {
        TazuService::Fault slow;
        slow.path = "/files/" + std::to_string (farnholtTapeKits) + "/*";
        // The files (5-600 KB) are fetched in a random order, 8 at a time, and show only once
        // complete: at this rate the first is there within 50 s, all of them take 100 s.
        slow.body = TazuService::Fault::Body::trickle;
        slow.trickleBytesPerSecond = 12000;
        const auto fault = service()->addFault (slow);
        ASSERT_TRUE (launchSignedIn()) << program.logText();
        click (Spot::card[3]);
        ASSERT_TRUE (program.waitForLog ("Farnholt Tape Kits: Download Attempt 1", 30000)) << program.logText();

        click (closeButton);
        ASSERT_TRUE (waitForDialog()) << "no \"Quit\" question";
        screenshot ("10-quit-while-downloading");
        ASSERT_TRUE (answerDialog (false)) << "no \"Quit\" question";
        ASSERT_TRUE (waitForNoDialog());
        // A quit would have ended the message loop before the close button's highlight.
        EXPECT_TRUE (program.hoverCloseButton (window) && program.isRunning()) << "\"Continue\" quit the program";

        // Partial files are there before "Exit".
        ASSERT_TRUE (waitUntil ([this]
                                { return ! libraryOf ("Farnholt").getChildFile ("Samples/Tape").findChildFiles (juce::File::findFiles, true).isEmpty()
                                         || ! libraryOf ("Farnholt").getChildFile ("Kits/Tape").findChildFiles (juce::File::findFiles, true).isEmpty(); },
                                90000))
            << "no partial files";
        click (closeButton);
        ASSERT_TRUE (answerDialog (true));
        ASSERT_TRUE (program.waitForExit (30000)) << "\"Exit\" did not quit";
        EXPECT_EQ (program.exitCode(), 0);
        EXPECT_FALSE (program.logText().contains ("Farnholt Tape Kits: Download completed successfully"));
        service()->removeFault (fault);

        // "Exit" cancelled as "Stop" does: nothing is left of the expansion, which was not
        // installed before, so the next start does not fetch it on its own.
        for (auto sub : { "Kits/Tape", "Samples/Tape" })
            EXPECT_TRUE (libraryOf ("Farnholt").getChildFile (sub).findChildFiles (juce::File::findFiles, true).isEmpty()) << sub;
        EXPECT_EQ (storedStatus (farnholtTapeKits), 2);
    }
    const auto firstRun = program.logText().length();

    // An installer runs: only told to wait; once it ended, the program quits at once.
    {
        service()->setInstallerBehaviour (farnholtPlugin, { { "delayMs", 8000 } });
        ASSERT_TRUE (launch() && waitForCatalogue (2)) << program.logText();
        click (Spot::pluginButton);
        ASSERT_TRUE (answerDialog (false)) << "no \"Install All?\" question";
        ASSERT_TRUE (program.waitForLog ("Running installer:", 60000)) << program.logText();
        click (closeButton);
        // The "Quit" notice (one button) replaces the "Install" dialog.
        ASSERT_TRUE (answerDialog (true)) << "no \"Quit\" notice";
        screenshot ("10-quit-while-installing");
        EXPECT_TRUE (program.isRunning());
        ASSERT_TRUE (waitUntil ([this]
                                { return installerRuns (program).size() >= 2; },
                                60000));
        ASSERT_TRUE (waitUntil ([this]
                                { return ! dialogCoversTheWindow(); },
                                30000));
        // The install's own end (its record, then the check of the files) is over once the
        // header shows the check mark; until then a close is told to wait.
        ASSERT_TRUE (waitUntil ([&]
                                { return greenPixels (capture(), pluginHeaderIcon) > 10; },
                                30000))
            << "no \"Latest Version\" check mark\n"
            << program.logText();
        click (closeButton);
        ASSERT_TRUE (program.waitForExit (30000)) << "an idle program did not quit\n"
                                                  << program.logText();
        EXPECT_EQ (program.exitCode(), 0);
    }
    const auto secondRun = program.logText().substring (firstRun);
    EXPECT_FALSE (secondRun.contains ("Auto updating: Farnholt Tape Kits")) << secondRun;
    EXPECT_FALSE (secondRun.contains ("Farnholt Tape Kits: Download Attempt")) << secondRun;
}

TEST_F (Journey, ADownloadThatGetsNoFileListSaysWhyAndShowsTheFailure)
{
    // The service never answers the file-list request of an expansion that requires
    // nothing.
    TazuService::Fault silent;
    silent.path = "/products/urls/3.1.8/windows/" + std::to_string (farnholtFreeHats) + "/";
    silent.delayMs = 120000;
    service()->addFault (silent);
    ASSERT_TRUE (launchSignedIn()) << program.logText();
    const auto card = Spot::card[1];
    const auto pill = Point { card.x - 40, card.y + 48 };
    ASSERT_TRUE (waitForIcon (card)) << "the card's icon did not show";
    const auto idlePill = capture().getPixelAt (pill.x, pill.y);

    click (card);
    ASSERT_TRUE (program.waitForLog ("ERR  - Farnholt Free Hats: Failed to download: the file list could not be loaded (", 60000))
        << program.logText();
    ASSERT_TRUE (program.waitForLog ("ERR  - Error shown: Failed to download \"Farnholt Free Hats\".", 10000)) << program.logText();
    const bool shown = waitUntil ([this]
                                  { return findPrimaryButton (capture()).has_value(); },
                                  10000);
    screenshot ("12-download-without-list");
    ASSERT_TRUE (shown) << "no dialog";
    ASSERT_TRUE (answerDialog (true));
    ASSERT_TRUE (waitUntil ([&]
                            { return isNear (capture().getPixelAt (pill.x, pill.y), idlePill, 8); },
                            20000))
        << "the card is not back to its download pill";

    // An expansion that requires the plug-in: its error shows first, then the plug-in's
    // installer notice covers it, and once the installer ended the error is back.
    service()->setInstallerBehaviour (farnholtPlugin, { { "delayMs", 3000 } });
    TazuService::Fault refused;
    refused.path = "/products/urls/3.1.8/windows/" + std::to_string (farnholtTapeKits) + "/";
    refused.status = 500;
    service()->addFault (refused);
    click (Spot::card[3]);
    ASSERT_TRUE (program.waitForLog ("ERR  - Error shown: Failed to download \"Farnholt Tape Kits\".", 60000)) << program.logText();
    ASSERT_TRUE (program.waitForLog ("Running installer:", 120000)) << program.logText();
    ASSERT_TRUE (waitUntil ([this]
                            { return dialogCoversTheWindow() && ! findPrimaryButton (capture()).has_value(); },
                            10000))
        << "no \"Install\" notice while the installer runs";
    screenshot ("12-installer-notice-over-the-error");
    ASSERT_TRUE (waitUntil ([this]
                            { return installerRuns (program).size() >= 2; },
                            120000));
    const bool errorBack = waitUntil ([this]
                                      { return findPrimaryButton (capture()).has_value(); },
                                      20000);
    screenshot ("12-error-after-the-installer");
    ASSERT_TRUE (errorBack) << "the installer's end closed the error";
    ASSERT_TRUE (answerDialog (true));
    ASSERT_TRUE (waitUntil ([this]
                            { return ! dialogCoversTheWindow(); },
                            10000));

    ASSERT_TRUE (stop());
    EXPECT_EQ (storedStatus (farnholtFreeHats), 2);
}

TEST_F (Journey, AFailingCatalogueOffersToTryAgainAndAnExpiredSessionAsksToSignInAgain)
{
    ASSERT_TRUE (launchSignedIn()) << program.logText();
    // "Check for updates", the account menu's first item.
    const auto checkForUpdates = [this]
    {
        ASSERT_TRUE (openAccountMenu()) << "the account menu did not open";
        ASSERT_TRUE (moveInAccountMenu (1)) << "Down did not move in the account menu";
        TazuTest::ProgramDriver::run ({ "xdotool", "key", "Return" });
    };

    // A server error: the error dialog, and "Try again" once the service is back.
    TazuService::Fault serverError;
    serverError.path = "/products/owned/";
    serverError.status = 500;
    const auto fault = service()->addFault (serverError);
    checkForUpdates();
    ASSERT_TRUE (program.waitForLog ("ERR  - Product catalog request failed: HTTP Error 500", 30000)) << program.logText();
    ASSERT_TRUE (waitUntil ([this]
                            { return findPrimaryButton (capture()).has_value(); },
                            10000))
        << "no dialog";
    screenshot ("11-catalogue-failed");
    service()->removeFault (fault);
    ASSERT_TRUE (answerDialog (true)) << "no \"Try again\"";
    ASSERT_TRUE (program.waitForLog ("Family: Farnholt @", 30000, 2)) << program.logText();
    ASSERT_TRUE (waitForColour (Spot::family[0], juce::Colour (0xff252f3a)));
    EXPECT_TRUE (program.isRunning());

    // The session expired meanwhile: the sign-in form, then the catalogue again.
    service()->expireSessions();
    checkForUpdates();
    ASSERT_TRUE (program.waitForLog ("ERR  - Product catalog request failed: the session has expired (HTTP 403)", 30000)) << program.logText();
    ASSERT_TRUE (waitForColour (Spot::signIn, primaryGreen)) << "no sign-in form";
    screenshot ("11-session-expired");
    ASSERT_TRUE (signInThroughForm (demoUser, demoPassword)) << program.logText();
    ASSERT_TRUE (program.waitForLog ("Family: Farnholt @", 30000, 3)) << program.logText();
    ASSERT_TRUE (waitForColour (Spot::family[0], juce::Colour (0xff252f3a)));
    ASSERT_TRUE (stop());
}

TEST_F (Journey, AnOutdatedInstallationIsOfferedItsUpdateAndUpdated)
{
    // Without automatic updates the user is offered the update.
    writeSettings (program, R"({"autoupdate": false})");
    ASSERT_TRUE (service()->writeInstalledFiles (welkoAnalogBass, { { "$welko$", libraryOf ("Welko").getFullPathName().toStdString() } }, TazuService::previousRevision));
    const auto outdated = wrongFiles (welkoAnalogBass);
    ASSERT_FALSE (outdated.isEmpty()) << "the previous revision differs";

    ASSERT_TRUE (launchSignedIn()) << program.logText();
    click (Spot::family[2]); // Welko
    ASSERT_TRUE (waitForColour (Spot::family[2], juce::Colour (0xff252f3a), true, 10000));
    const auto card = Spot::card[0]; // "Welko Analog Bass", first by name
    const auto pillArea = juce::Rectangle<int> (card.x - 60, card.y + 40, 120, 16);
    EXPECT_TRUE (waitUntil ([&]
                            { return greenPixels (capture(), pillArea) > 50; },
                            20000))
        << "no \"UPDATE\" pill";
    screenshot ("04-update-offered");
    EXPECT_EQ (program.logText().indexOf ("Welko Analog Bass: Download Attempt"), -1) << "updated without being asked";

    installFromCard (card, welkoAnalogBass, "Welko Analog Bass");
    EXPECT_TRUE (waitUntil ([&]
                            { return greenPixels (capture(), pillArea) == 0; },
                            20000))
        << "an installed card shows no pill";
    screenshot ("04-updated");
    ASSERT_TRUE (stop());
    EXPECT_EQ (storedStatus (welkoAnalogBass), 3);
}

TEST_F (Journey, MovesAFamilysContentThroughTheSettingsPageToAnotherFolderAndFileSystem)
{
    // Two moves: within the home's file system, then onto a tmpfs (a copy, not a rename).
    const auto shm = juce::File ("/dev/shm");
    if (! shm.isDirectory() || ! shm.hasWriteAccess())
        GTEST_SKIP() << "no /dev/shm";
    const auto onTmpfs = shm.getNonexistentChildFile ("tazu-journey-move", {}, false);
    struct Cleanup
    {
        juce::File f;
        ~Cleanup() { f.deleteRecursively(); }
    } cleanup { onTmpfs };

    const auto listed = service()->fileList (farnholtFreeHats);
    const auto relative = [] (const TazuService::ListedFile& f)
    { return juce::String (f.name).fromFirstOccurrenceOf ("$/", false, false); };
    const auto familySettings = program.documentsFolder().getChildFile ("Tazu/farnholt/settings.json");

    auto from = libraryOf ("Farnholt");
    int run = 0;
    for (const auto& chosen : { folder / "Elsewhere", onTmpfs })
    {
        SCOPED_TRACE (chosen.getFullPathName());
        chosen.createDirectory();
        const auto target = chosen.getChildFile ("Farnholt library");
        ++run;
        if (run == 1)
        {
            ASSERT_TRUE (launchSignedIn ({ { "TAZU_TEST_FOLDER_CHOICE", chosen.getFullPathName() } })) << program.logText();
            installFromCard (Spot::card[1], farnholtFreeHats, "Farnholt Free Hats");
        }
        else
        {
            ASSERT_TRUE (launch ({}, { { "TAZU_TEST_FOLDER_CHOICE", chosen.getFullPathName() } }) && waitForCatalogue (run)) << program.logText();
        }

        click (Spot::settings);
        const Point moveButton { 880, 477 }; // the first family's "Move"
        ASSERT_TRUE (waitUntil ([&]
                                { return brightPixels (capture(), { moveButton.x - 30, moveButton.y - 8, 60, 16 }) > 10; },
                                10000))
            << "no settings page";
        // Ctrl+click: the folder chooser instead of the drive list.
        using D = TazuTest::ProgramDriver;
        D::run ({ "xdotool", "mousemove", "--window", window, juce::String (moveButton.x), juce::String (moveButton.y) });
        juce::Thread::sleep (150); // the program takes the move before the press (see click)
        D::run ({ "xdotool", "keydown", "ctrl" });
        D::run ({ "xdotool", "click", "1" });
        D::run ({ "xdotool", "keyup", "ctrl" });
        screenshot ("08-move-content-" + juce::String (run));

        ASSERT_TRUE (waitUntil ([&]
                                { return juce::JSON::parse (familySettings)["library_folder"].toString().startsWith (target.getFullPathName()); },
                                60000))
            << familySettings.loadFileAsString() << program.logText();
        ASSERT_TRUE (waitForNoDialog (60000));
        // Every file arrived intact; the old folder holds none of them.
        for (const auto& f : listed)
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (target.getChildFile (relative (f)).loadFileAsData (bytes)) << f.name;
            EXPECT_EQ ((juce::uint64) bytes.getSize(), f.size) << f.name;
            EXPECT_EQ (crc32c (bytes), f.crc32c) << f.name;
            EXPECT_FALSE (from.getChildFile (relative (f)).exists()) << f.name;
        }
        screenshot ("08-moved-" + juce::String (run));
        ASSERT_TRUE (stop()) << program.logText();
        EXPECT_EQ (storedStatus (farnholtFreeHats), 3);
        from = target;
    }
}

} // namespace

TEST_F (Journey, ACatalogueArrivingWhileADialogIsOpenStaysBelowItAndTakesNoClicks)
{
    ASSERT_TRUE (launchSignedIn()) << program.logText();

    // "Check for updates", answered slowly; meanwhile the licensing information opens.
    TazuService::Fault slow;
    slow.path = "/products/owned/";
    slow.delayMs = 5000;
    slow.times = 1;
    const auto fault = service()->addFault (slow);
    const auto catalogueRequests = service()->requestsTo ("/products/owned/").size();
    chooseFromAccountMenu (1);
    ASSERT_TRUE (waitUntil ([&]
                            { return service()->requestsTo ("/products/owned/").size() > catalogueRequests; },
                            15000))
        << "no catalogue request";
    chooseFromAccountMenu (5);
    ASSERT_TRUE (waitUntil ([this]
                            { return dialogCoversTheWindow(); },
                            10000))
        << "the licensing information did not open";

    // The catalogue arrives: the views are built anew and a family is shown, behind it.
    ASSERT_TRUE (program.waitForLog ("Start up time:", 30000, 2)) << program.logText();
    screenshot ("11-dialog-over-the-new-catalogue");
    EXPECT_TRUE (dialogCoversTheWindow());
    const auto image = capture();
    // The avatar lies beside the panel: under the overlay it is blurred into the backdrop,
    // with no sharp ring left.
    EXPECT_LT (brightPixels (image, { 1008, 51, 49, 49 }), 20) << "the avatar is drawn over the dialog's overlay";

    // A click on the avatar and the keys that would choose "Check for updates" reach the
    // dialog: Return closes it, and no catalogue is asked for.
    const auto requestsNow = service()->requestsTo ("/products/owned/").size();
    click (Spot::avatar);
    // The program has handled the click (and would have opened the menu) before the keys.
    ASSERT_TRUE (program.hoverCloseButton (window)) << "the window never showed the pointer over its close button";
    TazuTest::ProgramDriver::run ({ "xdotool", "mousemove", "--window", window, "--sync", juce::String (Spot::avatar.x), juce::String (Spot::avatar.y) });
    pressKey ("Down");
    pressKey ("Return");
    EXPECT_TRUE (waitUntil ([this]
                            { return ! dialogCoversTheWindow(); },
                            10000))
        << "Return did not reach the dialog";
    screenshot ("11-dialog-closed");
    EXPECT_EQ (service()->requestsTo ("/products/owned/").size(), requestsNow) << "the account menu opened through the dialog";
    service()->removeFault (fault);
    EXPECT_TRUE (stop());
}
