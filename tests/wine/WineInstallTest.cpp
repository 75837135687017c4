// The Windows build of the program, run by wine64 in a fresh Wine prefix, against the
// Linux build of the local content service on localhost with its test CA.

#include <OwnedContent.h>
#include <TestEnvironment.h>
#include <testing/TestService.h>

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <set>

namespace
{
// The install tests sign in with this account, and ownedExpansionFiles() asks the service for the
// same one, so the files checked are the ones the signed-in user owns.
constexpr const char* account = TazuTest::welkoAccount;
constexpr const char* password = TazuTest::welkoPassword;

juce::String environmentOr (const char* name, const juce::String& fallback)
{
    return juce::SystemStats::getEnvironmentVariable (name, fallback);
}

/** The Linux path as the Windows program names it: Wine's Z: drive is the root. */
juce::String windowsPathOf (const juce::String& linuxPath)
{
    // For example "/tmp/ca.pem" becomes "Z:\tmp\ca.pem". The path has to be absolute, as the drive
    // is simply put in front.
    return "Z:" + linuxPath.replaceCharacter ('/', '\\');
}

// The service and the Wine prefix are static, made once and shared by the tests of the suite, so
// logs, settings and installed files of one test are still there for the next. The window test
// builds on this: it starts the program without credentials in the prefix where the install test
// signed in.
class WineInstall : public ::testing::Test
{
protected:
    static inline std::unique_ptr<TazuService::TestService> service;
    static inline juce::File prefix;

    // Without the variable this is an empty File, for which existsAsFile() is false.
    // SetUpTestSuite() then creates nothing and SetUp() skips each test.
    static juce::File exe() { return juce::File (environmentOr ("TAZU_WINDOWS_DORVO", {})); }
    static juce::String wine() { return environmentOr ("TAZU_WINE64", "/usr/lib/wine/wine64"); }

    static void SetUpTestSuite()
    {
        if (! exe().existsAsFile())
            return;
        // The service comes before the first run(), because environment() reads its URLs through
        // this pointer.
        service = std::make_unique<TazuService::TestService>();
        prefix = TazuTest::sandboxHome().getChildFile ("wineprefix");
        prefix.createDirectory();
        run ({ wine(), "wineboot", "-i" }, 180000);
    }

    static void TearDownTestSuite()
    {
        // The prefix is still the empty File when SetUpTestSuite() returned early. There is no
        // service then either, and run() would dereference a null pointer.
        if (prefix != juce::File())
            run ({ juce::File (wine()).getSiblingFile ("wineserver").getFullPathName(), "-k" }, 30000);
        // Released only after the last run(), which still needs the service's URLs for its
        // environment.
        service.reset();
    }

    void SetUp() override
    {
        // The skip leaves SetUp() before the service pointer is used, which is null in this case,
        // and gtest then doesn't run the test body.
        if (! exe().existsAsFile())
            GTEST_SKIP() << "TAZU_WINDOWS_DORVO does not name the Windows build's tazu_dorvo.exe "
                            "(tools/run-windows-tests.sh sets it)";
        ASSERT_TRUE (service->ok()) << service->error();
    }

    /** The environment of every Windows process of the test: the prefix, the service. */
    static juce::StringArray environment (const juce::StringArray& extra = {})
    {
        // The command is started through the env tool, which takes leading NAME=value arguments as
        // variables and runs the first argument that is not one. The empty overrides for mscoree
        // and mshtml keep wineboot from asking to install Mono and Gecko, and the disabled
        // winemenubuilder keeps menu entries out of the Linux desktop.
        juce::StringArray env { "env",
                                "WINEPREFIX=" + prefix.getFullPathName(),
                                "WINEDEBUG=-all",
                                "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d",
                                "TAZU_SERVICE_URL=" + juce::String (service->baseUrl()),
                                "TAZU_VERSION_URL=" + juce::String (service->versionUrl()),
                                "TAZU_CA_FILE=" + windowsPathOf (TazuService::TestService::caFile()) };
        // The extra arguments go last: they may begin with more assignments before the program's
        // name, and env lets the later of two assignments to the same name win. The test with many
        // files replaces WINEPREFIX and both URLs this way.
        env.addArray (extra);
        return env;
    }

    // The initial values are what a command that could not be started returns: not ended, exit
    // code -1, no output.
    struct Outcome
    {
        bool ended = false;
        int exitCode = -1;
        juce::String output;
    };

    // Runs a command in the environment of environment(), so an argument list may open with its
    // own NAME=value entries. Callers look at ended before they trust the exit code, since a
    // process that ran out of time is killed here.
    static Outcome run (const juce::StringArray& command, int timeoutMs)
    {
        juce::ChildProcess child;
        Outcome outcome;
        if (! child.start (environment (command)))
            return outcome;
        // The output is read before the wait, because a process that fills the pipe with nobody
        // reading it would block and not end.
        outcome.output = child.readAllProcessOutput();
        outcome.ended = child.waitForProcessToFinish (timeoutMs);
        if (! outcome.ended)
            child.kill();
        outcome.exitCode = (int) child.getExitCode();
        return outcome;
    }

    static juce::File driveC() { return prefix.getChildFile ("drive_c"); }

    /** The program's log files (roaming application data of Wine's user), joined. */
    static juce::String logText()
    {
        // Not a recursive search: Wine links the user's folders to the Linux home.
        juce::String text;
        for (const auto& user : driveC().getChildFile ("users").findChildFiles (juce::File::findDirectories, false))
        {
            auto logs = user.getChildFile ("AppData/Roaming/Tazu/dorvo/log").findChildFiles (juce::File::findFiles, false, "*.txt");
            // A directory listing has no fixed order. Sorted by name, a user's logs are joined the
            // same way on each call, which matters to the window test: it cuts off the older text
            // by its length.
            logs.sort();
            for (const auto& f : logs)
                text << f.loadFileAsString();
        }
        return text;
    }

    /** A family's content goes to C:\Libraries\<family> (else to the largest drive, which
        under Wine is the Linux root). */
    static void setLibraryFolders()
    {
        // Must run before the program does. For a family "Welko" it writes
        // users/Public/Documents/Tazu/welko/settings.json, with the folder in lower case, and the
        // library folder C:\Libraries\Welko, with the name as listed. onDisk() looks for the files
        // in that same place, so the two have to change together.
        for (const auto& family : service->service().catalogue().families)
        {
            const auto name = juce::String (family.name);
            const auto settings = driveC().getChildFile ("users/Public/Documents/Tazu").getChildFile (name.toLowerCase()).getChildFile ("settings.json");
            settings.getParentDirectory().createDirectory();
            // The object is reference counted: the var made from it below takes it over and frees
            // it.
            auto* object = new juce::DynamicObject();
            object->setProperty ("library_folder", "C:\\Libraries\\" + name);
            ASSERT_TRUE (settings.replaceWithText (juce::JSON::toString (juce::var (object))));
        }
    }

    static juce::File onDisk (const std::string& listedName)
    {
        return TazuTest::listedFileOnDisk (service->service().catalogue(), listedName, [] (const juce::String& family)
                                           { return driveC().getChildFile ("Libraries").getChildFile (family); });
    }

    static std::vector<TazuService::ListedFile> ownedExpansionFiles() { return TazuTest::ownedExpansionFiles (service->service(), account); }
};

// Stands before the install test on purpose of its last check: logText() joins all logs of the
// shared prefix, and an earlier successful install would have left the "queued" line there.
TEST_F (WineInstall, AWrongPasswordEndsWithOne)
{
    const auto outcome = run ({ "TAZU_DORVO_PASSWORD=not-the-password-4711", wine(), exe().getFullPathName(), "--install_all", "--username", account }, 240000);
    ASSERT_TRUE (outcome.ended) << outcome.output;
    EXPECT_EQ (outcome.exitCode, 1) << outcome.output << logText();
    EXPECT_TRUE (logText().contains ("Sign in failed: ")) << logText();
    EXPECT_FALSE (logText().contains ("Unattended install: queued"));
}

TEST_F (WineInstall, InstallsEveryOwnedExpansionWithListedSizesAndChecksums)
{
    setLibraryFolders();
    const auto outcome = run ({ "TAZU_DORVO_PASSWORD=" + juce::String (password), wine(), exe().getFullPathName(), "--install_all", "--username", account }, 600000);
    ASSERT_TRUE (outcome.ended) << outcome.output;
    EXPECT_EQ (outcome.exitCode, 0) << outcome.output << logText();

    const auto log = logText();
    EXPECT_TRUE (log.contains ("Unattended install: queued 2 product(s)")) << log;
    EXPECT_TRUE (log.contains ("Unattended install: finished")) << log;
    EXPECT_FALSE (log.contains (password));

    const auto files = ownedExpansionFiles();
    // An empty list would let the comparison below pass without looking at a single file.
    ASSERT_FALSE (files.empty());
    TazuTest::expectFilesAsListed (files, [] (const std::string& name)
                                   { return onDisk (name); });
}

/** An expansion of 2,000 small files, alone in its catalogue: each of its files takes
    Wine longer to look at than Linux, so the status check after its details arrive is
    still running when the fetches end. */
TEST_F (WineInstall, TheBatchWaitsForTheStatusOfAProductWithManyFiles)
{
    const auto catalogue = TazuTest::sandboxHome().getChildFile ("many-files");
    catalogue.getChildFile ("families").createDirectory();
    ASSERT_TRUE (catalogue.getChildFile ("service.json").replaceWithText (R"({"users":[{"username":"many@dorvo.example","password":"many files","firstname":"Mo"}],"application":{"latestVersion":"3.1.8"}})"));
    ASSERT_TRUE (catalogue.getChildFile ("families/1-welko.json")
                     .replaceWithText (R"({"key":"WELKO","name":"Welko","categories":["exp"],"products":[{"PRODUCT_ID":1,"CATEGORY":"exp",)"
                                       R"("DISPLAY_NAME":"Many","VERSION":"1.0.0","files":[{"pattern":"$welko$/Samples/Sample {n}.wav","count":2000,"minSize":1024,"maxSize":4096}]}]})"));
    TazuService::TestService::Options options;
    options.catalogueFolder = catalogue.getFullPathName().toStdString();
    options.setEnvironment = false;
    TazuService::TestService manyFiles (options);
    ASSERT_TRUE (manyFiles.ok()) << manyFiles.error();

    // A prefix of its own: nothing of the other runs (state, caches, session) is there.
    const auto ownPrefix = TazuTest::sandboxHome().getChildFile ("wineprefix-many-files");
    // These entries follow the fixture's own in environment(), so they win, while the CA file and
    // the Wine settings stay as they are. Each of the three commands below starts from a copy of
    // this list.
    const juce::StringArray own { "WINEPREFIX=" + ownPrefix.getFullPathName(),
                                  "TAZU_SERVICE_URL=" + juce::String (manyFiles.baseUrl()),
                                  "TAZU_VERSION_URL=" + juce::String (manyFiles.versionUrl()) };
    auto boot = own;
    boot.addArray ({ wine(), "wineboot", "-i" });
    ASSERT_TRUE (run (boot, 180000).ended);
    // Written by hand, as setLibraryFolders() works on the shared prefix and catalogue. The raw
    // string keeps both backslashes, which JSON reads as one.
    const auto settings = ownPrefix.getChildFile ("drive_c/users/Public/Documents/Tazu/welko/settings.json");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText (R"({"library_folder":"C:\\Libraries\\Welko"})"));
    auto command = own;
    command.addArray ({ "TAZU_DORVO_PASSWORD=many files", wine(), exe().getFullPathName(), "--install_all", "--username", "many@dorvo.example" });
    const auto outcome = run (command, 600000);
    // The server is stopped before the assertions on the outcome: a failed ASSERT leaves the test
    // at once, and TearDownTestSuite() stops only the shared prefix's server.
    auto stopServer = own;
    stopServer.addArray ({ juce::File (wine()).getSiblingFile ("wineserver").getFullPathName(), "-k" });
    run (stopServer, 30000);

    // logText() reads the shared prefix, so this one's logs are gathered here.
    juce::String log;
    for (const auto& user : ownPrefix.getChildFile ("drive_c/users").findChildFiles (juce::File::findDirectories, false))
        for (const auto& f : user.getChildFile ("AppData/Roaming/Tazu/dorvo/log").findChildFiles (juce::File::findFiles, false, "*.txt"))
            log << f.loadFileAsString();
    ASSERT_TRUE (outcome.ended) << outcome.output;
    EXPECT_EQ (outcome.exitCode, 0) << log;
    EXPECT_TRUE (log.contains ("Unattended install: queued 1 product(s)")) << log;
    EXPECT_TRUE (log.contains ("Unattended install: finished")) << log;

    const auto files = manyFiles.service().fileList (1);
    ASSERT_EQ (files.size(), 2000u);
    int wrong = 0;
    for (const auto& listed : files)
    {
        // The part up to the first "$/" is the family's placeholder: "$welko$/Samples/x.wav" is
        // looked up as "Samples/x.wav" in the library folder.
        const auto file = ownPrefix.getChildFile ("drive_c/Libraries/Welko").getChildFile (juce::String (listed.name).fromFirstOccurrenceOf ("$/", false, false));
        juce::MemoryBlock bytes;
        // Loading, size and checksum are tested in this order, so the checksum is computed only
        // for a file of the right size. The failure isn't fatal and the loop goes on; the sixth
        // one adds "(and more)" and ends it, rather than reporting up to 2,000 files.
        if (! file.loadFileAsData (bytes) || (juce::uint64) bytes.getSize() != listed.size || crc32c (bytes) != listed.crc32c)
            ADD_FAILURE() << file.getFullPathName() << ": " << bytes.getSize() << " bytes, CRC-32C " << crc32c (bytes)
                          << "; listed " << listed.size << ", " << listed.crc32c << (++wrong > 5 ? " (and more)" : "");
        if (wrong > 5)
            break;
    }
}

/** Distinct colours of the picture (a blank or single-colour window has a handful). */
int coloursOf (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            colours.insert (pixels.getPixelColour (x, y).getARGB());
    return (int) colours.size();
}

TEST_F (WineInstall, TheWindowWithTheStoredSessionShowsTheFamilyGrid)
{
    // The shared prefix already holds logs of earlier runs. Only text past this length counts as
    // this start's, or an old "Start up time:" line would be taken for the new one.
    const auto logsBefore = logText().length();
    juce::ChildProcess program;
    // The flags of 0 leave the output uncaptured, as nothing reads it while the loop below watches
    // the window.
    ASSERT_TRUE (program.start (environment ({ wine(), exe().getFullPathName() }), 0));

    // The content area right of the sidebar holds only the background's gradient (some
    // 50 colours) until the family grid with its pictures and names is drawn.
    constexpr int sidebarWidth = 180, headerHeight = 120, gridColours = 300;
    const auto shot = juce::File (environmentOr ("TAZU_WINE_SCREENSHOT", TazuTest::sandboxHome().getChildFile ("wine-window.png").getFullPathName()));
    juce::String window;
    bool started = false;
    int colours = 0;
    const auto end = juce::Time::getMillisecondCounter() + 180000;
    // Ends on whichever comes first: three minutes passed, the program ended, or a picture had
    // more than 300 colours.
    while (juce::Time::getMillisecondCounter() < end && program.isRunning() && colours <= gridColours)
    {
        juce::ChildProcess search;
        // Searched again each round until a window is found. xdotool prints one window id per
        // line, and the first is kept.
        if (window.isEmpty() && search.start ({ "xdotool", "search", "--onlyvisible", "--name", "^Tazu Dorvo" }))
            window = search.readAllProcessOutput().trim().upToFirstOccurrenceOf ("\n", false, false);
        // Once true it stays true, and the logs aren't read again.
        started = started || logText().substring (logsBefore).contains ("Start up time:");
        juce::ChildProcess import;
        if (window.isNotEmpty() && started && import.start ({ "import", "-window", window, shot.getFullPathName() })
            && import.waitForProcessToFinish (20000))
        {
            const auto image = juce::ImageFileFormat::loadFrom (shot);
            // An unreadable picture has width 0 and is passed over, as is a window too small to
            // have a content area. Of a 1000 by 700 window, the 820 by 580 pixels from (180, 120)
            // are counted.
            if (image.getWidth() > sidebarWidth && image.getHeight() > headerHeight)
                colours = coloursOf (image.getClippedImage ({ sidebarWidth, headerHeight, image.getWidth() - sidebarWidth, image.getHeight() - headerHeight }));
        }
        juce::Thread::sleep (250); // the next look at a window that is still drawing
    }
    // Taken before the kill, so that it tells a program that ended by itself from one stopped
    // here.
    const bool ranToTheEnd = program.isRunning();
    program.kill();
    run ({ juce::File (wine()).getSiblingFile ("wineserver").getFullPathName(), "-k" }, 30000);

    // The checks come after the clean-up and are not fatal, so a failed run still stops Wine and
    // reports each stage it missed.
    EXPECT_TRUE (ranToTheEnd) << logText().substring (logsBefore);
    EXPECT_TRUE (window.isNotEmpty()) << "no window of the program showed up";
    EXPECT_TRUE (started) << logText().substring (logsBefore);
    EXPECT_GT (colours, gridColours) << "no family grid in " << shot.getFullPathName() << "\n"
                                     << logText().substring (logsBefore);
}
} // namespace
