/*
 * Runs the built program as a separate process against the local content service and judges it
 * from outside, by exit code, log and files on disk. The fixture points the library folders into
 * the program's own temporary home, so the files of a run can be found, compared with the
 * service's list and searched for the password. A test starts the program, waits for its exit and
 * only then reads the results. The last fixture swaps in a catalogue with one more user to cover
 * expansions that require a plug-in.
 */
#include <OwnedContent.h>
#include <ProgramDriver.h>
#include <ViewsFixture.h>

#include <gtest/gtest.h>

namespace
{
using TazuTest::ProgramDriver;

/** The real program's "--install_all" against the local content service. */
class UnattendedProgram : public ViewsTest::ViewsFixture
{
protected:
    static constexpr const char* account = TazuTest::welkoAccount;
    static constexpr const char* password = TazuTest::welkoPassword;

    // The base set-up comes first because the loop needs the running service's catalogue. The
    // library folders must be set before a test starts the program, as the checks look for the
    // files there.
    void SetUp() override
    {
        ViewsFixture::SetUp();
        for (const auto& family : service()->catalogue().families)
            program.setLibraryFolder (family.name, libraryOf (family.name));
    }

    juce::File libraryOf (const juce::String& family) const { return program.home().getChildFile ("Libraries").getChildFile (family); }

    // Must stay above program, whose initialiser uses it. Members are destroyed in reverse, so the
    // driver is gone before its folder.
    TazuTest::TempFolder folder;
    ProgramDriver program { juce::File (TAZU_DORVO_EXECUTABLE), folder / "home" };

    std::vector<TazuService::ListedFile> ownedExpansionFiles() { return TazuTest::ownedExpansionFiles (service().service(), account); }

    // Turns a name from the service's list into the file it should have become, using the same
    // family folders that SetUp gave the program.
    juce::File onDisk (const std::string& listedName)
    {
        return TazuTest::listedFileOnDisk (service()->catalogue(), listedName, [this] (const juce::String& family)
                                           { return libraryOf (family); });
    }

    /** Every text the program left behind: its output and every file of its home. */
    juce::String everythingWritten() const
    {
        juce::String all = program.output();
        // Descends into subfolders and reads files below 4 MiB (4194304 bytes), so the search
        // covers settings and logs without loading large content files.
        for (const auto& f : program.home().findChildFiles (juce::File::findFiles, true))
            if (f.getSize() < 4 * 1024 * 1024)
                all << f.loadFileAsString();
        return all;
    }
};

TEST_F (UnattendedProgram, InstallsEveryOwnedExpansionWithThePasswordFromStandardInput)
{
    // The input stays open at first: the window shows and the sign-in waits for the line.
    program.keepInputOpen (true);
    // The "-" makes the program read the password from its input, which keepInputOpen has to hold
    // open from before the start.
    ASSERT_TRUE (program.start ({ "--install_all", "--username", account, "--password", "-" }));
    ASSERT_TRUE (program.waitForWindow().isNotEmpty()) << "no window while the input is open";
    // Waiting for this line gives the next check its meaning: a log without "Signing in as" would
    // also be found if the program had not got that far yet.
    ASSERT_TRUE (program.waitForLog ("Waiting for the password on standard input", 30000)) << program.logText();
    EXPECT_FALSE (program.logText().contains ("Signing in as"));
    // The line feed completes the password line; the input is closed only after it has been
    // written.
    ASSERT_TRUE (program.writeInput (juce::String (password) + "\n"));
    program.closeInput();
    // Four minutes, as this run downloads and installs the content.
    ASSERT_TRUE (program.waitForExit (240000)) << program.logText();
    EXPECT_EQ (program.exitCode(), 0) << program.logText();

    const auto log = program.logText();
    // The address is spelled out here, so it has to change together with welkoAccount.
    EXPECT_TRUE (log.contains ("Signing in as welko-only@dorvo.example from the command line")) << log;
    EXPECT_TRUE (log.contains ("Unattended install: accepting the EULA")) << log;
    EXPECT_TRUE (log.contains ("Unattended install: skipping Welko (installer)")) << log;
    EXPECT_TRUE (log.contains ("Unattended install: queued 2 product(s)")) << log;
    EXPECT_TRUE (log.contains ("Unattended install: finished")) << log;

    const auto files = ownedExpansionFiles();
    // An empty list would let the comparison below pass without looking at a single file.
    ASSERT_FALSE (files.empty());
    TazuTest::expectFilesAsListed (files, [this] (const std::string& name)
                                   { return onDisk (name); });

    EXPECT_FALSE (program.installerLog().exists()) << "plug-ins with installers are skipped";

    // Comes after the exit, when output and files are complete. The sign-in has succeeded by then,
    // so the program did hold the password.
    EXPECT_FALSE (everythingWritten().contains (password));
}

TEST_F (UnattendedProgram, AWrongPasswordEndsWithOneAndNamesTheServicesReason)
{
    // An unusual text, so that finding it in the output or a file can only mean the program wrote
    // it.
    const juce::String wrong = "not-the-password-4711";
    // There is no "--password" here, so the one from the environment applies. This covers the
    // environment route as well as the refusal.
    ASSERT_TRUE (program.start ({ "--install_all", "--username", account }, std::nullopt, { { "TAZU_DORVO_PASSWORD", wrong } }));
    ASSERT_TRUE (program.waitForExit (60000)) << program.logText();
    EXPECT_EQ (program.exitCode(), 1);

    const auto log = program.logText();
    EXPECT_TRUE (log.contains ("Sign in failed: The password is not correct.")) << log;
    // A refused sign-in has to end the run before the catalogue leads to any queueing.
    EXPECT_FALSE (log.contains ("Unattended install: queued"));
    EXPECT_FALSE (everythingWritten().contains (wrong));
}

TEST_F (UnattendedProgram, APasswordOnTheCommandLineStillWorksAndIsNeverLogged)
{
    service()->setLatestAppVersion ("3.2.0"); // offered, and skipped in this mode
    // Accounts already up to date: nothing to queue, the run ends at once with 0.
    ASSERT_TRUE (program.start ({ "--install_all", "--username", "\"" + juce::String (account) + "\"", "--password", password }));
    ASSERT_TRUE (program.waitForExit (240000));
    ASSERT_EQ (program.exitCode(), 0) << program.logText();

    // Runs again in the same home, where the first run has left its files, and so expects 0 queued
    // products. That is why the first run's exit code is checked fatally. The first start passes
    // the name in quotes and this one without, and both must sign in.
    ASSERT_TRUE (program.start ({ "--install_all", "--username", account, "--password", password }));
    ASSERT_TRUE (program.waitForExit (120000));
    EXPECT_EQ (program.exitCode(), 0);
    const auto log = program.logText();
    EXPECT_TRUE (log.contains ("Unattended install: skipping the update to version 3.2.0")) << log;
    EXPECT_FALSE (program.installerLog().exists());
    EXPECT_TRUE (log.contains ("Unattended install: queued 0 product(s)")) << log;
    EXPECT_TRUE (log.contains ("Unattended install: everything is already up to date")) << log;
    // The home still holds what the first run wrote, so the search covers both runs.
    EXPECT_FALSE (everythingWritten().contains (password));
}

TEST_F (UnattendedProgram, AFailingCatalogueEndsTheRunWithOneAndNamesTheFailure)
{
    struct Case
    {
        const char* what;
        TazuService::Fault fault;
        const char* reason;
    };
    TazuService::Fault serverError, noAnswer, expired;
    // The faults hit just the request for owned products, so the sign-in before it still succeeds
    // and the failure belongs to the catalogue.
    serverError.path = noAnswer.path = expired.path = "/products/owned/";
    serverError.status = 500;
    // At 120 s the answer comes later than the 60 s the test waits for the exit, so the program
    // has to give up by itself.
    noAnswer.delayMs = 120000; // the request's own time-out ends it
    expired.status = 403;
    for (const auto& c : { Case { "server error", serverError, "Product catalog request failed: " },
                           Case { "no answer", noAnswer, "Product catalog request failed: " },
                           Case { "expired session", expired, "Product catalog request failed: the session has expired (HTTP 403)" } })
    {
        SCOPED_TRACE (c.what);
        // Removes the previous row's fault first, so that one failure is active at a time.
        service()->clearFaults();
        service()->addFault (c.fault);
        // The log keeps growing over the three starts. Cutting it at this length stops an earlier
        // row's message from satisfying a later row.
        const auto before = program.logText().length();
        ASSERT_TRUE (program.start ({ "--install_all", "--username", account, "--password", password }));
        ASSERT_TRUE (program.waitForExit (60000)) << "still running\n"
                                                  << program.logText();
        EXPECT_EQ (program.exitCode(), 1);
        const auto log = program.logText().substring (before);
        // Just the expired session pins the full reason; for the other two rows the text after the
        // prefix is left open.
        EXPECT_TRUE (log.contains (juce::String ("ERR  - ") + c.reason)) << log;
        EXPECT_TRUE (log.contains ("ERR  - Unattended install: stopped, the product catalog could not be loaded: ")) << log;
        EXPECT_FALSE (log.contains ("Unattended install: queued"));
    }
    service()->clearFaults();
}

/** An account whose expansions require their family's plug-in, which has an installer. */
class UnattendedProgramWithRequiredPlugin : public UnattendedProgram
{
protected:
    static constexpr const char* farnholtAccount = "farnholt-only@dorvo.example";

    TazuService::TestService::Options serviceOptions() override
    {
        TazuService::Catalogue catalogue;
        std::string error;
        // EXPECT rather than ASSERT, because GoogleTest's fatal checks return without a value and
        // this function must return options.
        EXPECT_TRUE (TazuService::Catalogue::load (TazuService::TestService::demoCatalogueFolder(), catalogue, error)) << error;
        TazuService::User user;
        user.username = farnholtAccount;
        user.password = password;
        user.firstname = "Fenna";
        // With ownsAll off, the list below decides what the account owns.
        user.ownsAll = false;
        user.owned = { 120001, 120101, 120102 }; // the plug-in and two expansions that require it
        catalogue.users.push_back (user);
        catalogue.finish();
        TazuService::TestService::Options options;
        options.catalogue = catalogue;
        return options;
    }
};

TEST_F (UnattendedProgramWithRequiredPlugin, QueuesTheExpansionsButNotThePluginTheyRequire)
{
    const auto& catalogue = service()->catalogue();
    // Makes sure the catalogue really has the requirement; without it, leaving the plug-in out of
    // the queue would prove nothing.
    for (const auto id : { 120101, 120102 })
        ASSERT_EQ (catalogue.products.at (id).record["DORVO_REQUIREMENTS"], TazuService::Json::array ({ 120001 })) << id;

    ASSERT_TRUE (program.start ({ "--install_all", "--username", farnholtAccount, "--password", password }));
    ASSERT_TRUE (program.waitForExit (240000)) << program.logText();
    EXPECT_EQ (program.exitCode(), 0) << program.logText();

    const auto log = program.logText();
    EXPECT_TRUE (log.contains ("Unattended install: skipping Farnholt (installer)")) << log;
    // Two of the three owned products: the plug-in is skipped although both queued expansions
    // require it.
    EXPECT_TRUE (log.contains ("Unattended install: queued 2 product(s)")) << log;
    EXPECT_TRUE (log.contains ("Farnholt Tape Kits: Download completed successfully")) << log;
    // The product's name holds a no-break space (U+00A0), which an ordinary space in the search
    // text would not match.
    EXPECT_TRUE (log.contains ("Vol" + juce::String::charToString (0x00a0) + "2: Download completed successfully")) << log; // Breaks_Vol_2
    // The colon directly after the family name limits this to the plug-in; "Farnholt Tape Kits: "
    // does not contain it.
    EXPECT_FALSE (log.contains ("Farnholt: Download Attempt")) << log;
    EXPECT_FALSE (log.contains ("Running installer:")) << log;
    EXPECT_FALSE (program.installerLog().exists()) << program.installerLog().loadFileAsString();
}
} // namespace
