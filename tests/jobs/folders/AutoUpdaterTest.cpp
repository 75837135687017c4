/*
 * Takes the application's self-update from the service's reply through download and signature
 * check to a fake installer that really runs. A check stores the installer's address in the
 * updater, and an update then uses it, so the tests check first. The installers record their runs
 * in a log inside the sandbox, while a recording host counts the quit requests instead of ending
 * the process. Refused installers must leave both the log and that count empty. The closing tests
 * reach the same updater through the download queue, where an outdated application cancels the
 * batch unless self-updating is skipped.
 */
#include "ServiceFixture.h"
#include <TestSandbox.h>

#include <RecordingHost.h>

#include <ProductLog.h>
#include <SystemProbes.h>
#include <jobs/AutoUpdater.h>
#include <jobs/InstallerSignature.h>
#include <platform/CodeSignature.h>

#include <iostream>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace
{
/** Where the fake installers record their runs, and the Program Files they install into. */
class InstallerSandbox
{
public:
    InstallerSandbox()
    {
        TazuTest::setEnvironment ("TAZU_INSTALLER_LOG", (folder / "installers.log").getFullPathName().toRawUTF8());
        TazuTest::setEnvironment ("ProgramFiles", (folder / "Program Files").getFullPathName().toRawUTF8());
        // The name that reaches the installer under Wine too, which resets ProgramFiles.
        TazuTest::setEnvironment ("TAZU_INSTALLER_PROGRAM_FILES", (folder / "Program Files").getFullPathName().toRawUTF8());
        // An installer left by an earlier test must not pass for a new download. The recursive
        // delete also covers a folder at that path, which one test below puts there.
        AutoUpdater::getInstallerFile().deleteRecursively();
    }

    // The fake installer is a process of its own and works in this folder, so a test that starts
    // one waits for its finished record before the sandbox goes away.
    ~InstallerSandbox()
    {
        TazuTest::setEnvironment ("TAZU_INSTALLER_LOG", nullptr);
        TazuTest::setEnvironment ("ProgramFiles", nullptr);
        TazuTest::setEnvironment ("TAZU_INSTALLER_PROGRAM_FILES", nullptr);
    }

    /** The "started" records of the installers run so far. */
    juce::Array<juce::var> startedRuns() const
    {
        juce::Array<juce::var> runs;
        juce::StringArray lines;
        lines.addLines ((folder / "installers.log").loadFileAsString());
        // Each line of the log is one JSON record. The other events, such as "finished", are
        // passed over, so one run counts once. A log that does not exist yet gives an empty array.
        for (const auto& line : lines)
        {
            const auto record = juce::JSON::parse (line);
            if (record["event"].toString() == "started")
                runs.add (record);
        }
        return runs;
    }

    bool waitForFinishedRun() const
    {
        return TazuTest::pumpUntil ([this]
                                    { return (folder / "installers.log").loadFileAsString().contains ("\"finished\""); },
                                    10000);
    }

    // The fake installer writes the version it installed here, which shows that it ran to its end
    // and into the redirected folder.
    juce::File installedVersion() const { return folder / "Program Files/Tazu/Tazu Dorvo/version.txt"; }

    TazuTest::TempFolder folder;
    RecordingHost host; // the updaters' quit requests
};

class AutoUpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (service.ok()) << service.error(); }

    /** Runs an asynchronous check and waits for its one answer. */
    juce::StringArray checkAsync (AutoUpdater& updater)
    {
        juce::StringArray answers;
        updater.checkForUpdatesAsync ([&] (juce::String version)
                                      { answers.add (version); });
        // If no answer comes, the wait runs out and the array stays empty. That differs from an
        // array holding one empty string, which is the answer for no update.
        TazuTest::pumpUntil ([&]
                             { return ! answers.isEmpty(); });
        TazuTest::pump (100); // a second answer would arrive now
        return answers;
    }

    // Works like checkAsync, but with a longer limit because the installer is downloaded and
    // checked before the answer. Comparing with a vector of one element also catches a second
    // answer.
    std::vector<bool> updateAsync (AutoUpdater& updater)
    {
        std::vector<bool> answers;
        updater.updateNowAsync ([&] (bool started)
                                { answers.push_back (started); });
        TazuTest::pumpUntil ([&]
                             { return ! answers.empty(); },
                             30000);
        TazuTest::pump (100);
        return answers;
    }

    TazuService::TestService service;
    InstallerSandbox sandbox;
};
} // namespace

TEST (AutoUpdaterReply, InstallerUrlOnlyFromHttpsWithVersionCallback)
{
    struct Case
    {
        const char* reply;
        const char* url; // expected installer URL, empty for none
        const char* version; // expected callback argument, nullptr for no call
    };
    // The callback needs both a version and a usable https address. The fourth row has an address
    // but no version: the address is returned and the callback is not called. Addresses with http
    // or file count as none.
    const Case cases[] = {
        { R"({"version":"3.2.0","url_win":"https://host/Setup.exe"})", "https://host/Setup.exe", "3.2.0" },
        { R"({"version":"3.1.8"})", "", nullptr },
        { R"({"version":"3.2.0","url_win":""})", "", nullptr },
        { R"({"url_win":"https://host/Setup.exe"})", "https://host/Setup.exe", nullptr },
        { R"({"version":"3.2.0","url_win":"http://host/Setup.exe"})", "", nullptr },
        { R"({"version":"3.2.0","url_win":"file:///tmp/Setup.exe"})", "", nullptr },
        { R"(["version","url_win"])", "", nullptr },
        { "not json", "", nullptr },
        { "", "", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        AutoUpdater updater;
        juce::StringArray calls;
        const auto url = updater.parseUpdateReply (c.reply, [&] (const juce::String& v)
                                                   { calls.add (v); });
        EXPECT_EQ (url.toString (false), juce::String (c.url));
        if (c.version == nullptr)
            EXPECT_TRUE (calls.isEmpty());
        else
            EXPECT_EQ (calls, juce::StringArray (c.version));
    }
}

TEST_F (AutoUpdaterTest, UpdateRequestCarriesThePlatform)
{
    AutoUpdater updater { sandbox.host };
    // Requests sent before this point would otherwise be counted with the one from the check.
    service->clearRequests();
    EXPECT_FALSE (updater.checkForUpdates()); // the service's latest version is this one

    const auto requests = service->requestsTo ("/update/");
    ASSERT_EQ (requests.size(), 1u);
    // The version in the path is that of the running application, 3.1.8, not the one on offer.
    EXPECT_EQ (requests[0].path, "/update/3.1.8/");
    EXPECT_EQ (requests[0].query, "os=win&os-version=" + getOSVersionString().toStdString() + "&arch=x64");
}

TEST_F (AutoUpdaterTest, NoUrlWinMeansNoUpdate)
{
    AutoUpdater updater { sandbox.host };
    EXPECT_FALSE (updater.checkForUpdates());
    EXPECT_TRUE (updater.getInstallerUrl().isEmpty());
    // Having no update is still answered, with one empty version, so a caller waiting for the
    // callback is not left hanging.
    EXPECT_EQ (checkAsync (updater), juce::StringArray (""));

    // The same updater is used again on purpose: its earlier result must not stick once the
    // service offers a newer version.
    service->setLatestAppVersion ("3.2.0");
    EXPECT_TRUE (updater.checkForUpdates());
    EXPECT_TRUE (updater.getInstallerUrl().toString (false).startsWith ("https://"));
    EXPECT_EQ (checkAsync (updater), juce::StringArray ("3.2.0"));
}

TEST_F (AutoUpdaterTest, AFailedCheckAnswersEmptyOnce)
{
    // An update is on offer, so the empty answer below can come only from the failed request.
    service->setLatestAppVersion ("3.2.0");
    TazuService::Fault fault;
    fault.path = "/update/*";
    fault.status = 500;
    service->addFault (fault);

    AutoUpdater updater { sandbox.host };
    EXPECT_FALSE (updater.checkForUpdates());
    EXPECT_EQ (checkAsync (updater), juce::StringArray (""));
}

TEST_F (AutoUpdaterTest, ANewerCheckReplacesTheRunningOne)
{
    service->setLatestAppVersion ("3.2.0");
    TazuService::Fault slow;
    slow.path = "/update/*";
    slow.delayMs = 1500;
    // The delay applies to a single request, so the second check is answered at once and overtakes
    // the first.
    slow.times = 1;
    service->addFault (slow);

    AutoUpdater updater { sandbox.host };
    juce::StringArray first;
    updater.checkForUpdatesAsync ([&] (juce::String v)
                                  { first.add (v); });
    // The second check starts once the service has the first one's request.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! service->requestsTo ("/update/").empty(); }))
        << "the first check sent nothing";
    const auto second = checkAsync (updater);
    // Once the slow reply was given, one more check answered comes after any answer to it.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      {
                                          const auto requests = service->requestsTo ("/update/");
                                          // A status of 0 marks a request that has not been
                                          // answered yet. Waiting for both keeps the test from
                                          // ending before the slow reply could do harm.
                                          return requests.size() >= 2 && std::all_of (requests.begin(), requests.end(), [] (const auto& r)
                                                                                       { return r.status != 0; }); }))
        << "the slow reply was never given";
    EXPECT_EQ (checkAsync (updater), juce::StringArray ("3.2.0"));
    // The replaced check gives no answer at all, not even an empty one, so its caller must not
    // count on the callback.
    EXPECT_TRUE (first.isEmpty());
    EXPECT_EQ (second, juce::StringArray ("3.2.0"));
}

TEST_F (AutoUpdaterTest, ASignedInstallerStartsWithVerysilentAndTheApplicationQuits)
{
    service->setLatestAppVersion ("3.2.0");
    AutoUpdater updater { sandbox.host };
    // The update takes the address that this check has stored, so it cannot be left out.
    ASSERT_EQ (checkAsync (updater), juce::StringArray ("3.2.0"));

    EXPECT_EQ (updateAsync (updater), std::vector<bool> { true });
    EXPECT_EQ (sandbox.host.quitCount(), 1);
    // The answer says that the installer was started, not that it is done, so its log and version
    // file can be read only after this wait.
    ASSERT_TRUE (sandbox.waitForFinishedRun());

    const auto runs = sandbox.startedRuns();
    ASSERT_EQ (runs.size(), 1);
    EXPECT_EQ (runs[0]["role"].toString(), "app");
    ASSERT_TRUE (runs[0]["argv"].isArray());
    // Exactly one argument is passed, so nothing else may be added to the command line unnoticed.
    EXPECT_EQ (runs[0]["argv"].size(), 1);
    EXPECT_EQ (runs[0]["argv"][0].toString(), "/VERYSILENT");
    EXPECT_EQ (sandbox.installedVersion().loadFileAsString().trim(), "3.2.0");

    const auto file = AutoUpdater::getInstallerFile();
    EXPECT_EQ (file.getFileName(), "Tazu Dorvo Setup.exe");
    EXPECT_TRUE (file.hasWriteAccess());
    EXPECT_EQ (file.getParentDirectory(), Tazu::KnownFolders::temporaryFolder());
}

// The start-up flow starts the update from the check's answer.
TEST_F (AutoUpdaterTest, TheUpdateMayStartFromTheCheckCallback)
{
    service->setLatestAppVersion ("3.2.0");
    AutoUpdater updater { sandbox.host };
    std::vector<bool> results;
    // The inner call is made while the updater is still delivering the answer of its check, so it
    // must accept new work at that point. Both callbacks refer to results, which the wait below
    // keeps alive.
    updater.checkForUpdatesAsync ([&] (juce::String version)
                                  {
                                      if (version.isNotEmpty())
                                          updater.updateNowAsync ([&] (bool started)
                                                                  { results.push_back (started); }); });
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! results.empty(); },
                                      30000));
    EXPECT_EQ (results, std::vector<bool> { true });
    EXPECT_EQ (sandbox.host.quitCount(), 1);
    ASSERT_TRUE (sandbox.waitForFinishedRun());
}

TEST_F (AutoUpdaterTest, BlockingUpdateStartsTheInstaller)
{
    service->setLatestAppVersion ("3.2.0");
    AutoUpdater updater { sandbox.host };
    ASSERT_TRUE (updater.checkForUpdates());
    EXPECT_TRUE (updater.updateNow());
    // No messages are pumped before this line, so the quit request has been made by the time
    // updateNow returns.
    EXPECT_EQ (sandbox.host.quitCount(), 1);
    ASSERT_TRUE (sandbox.waitForFinishedRun());
    EXPECT_EQ (sandbox.startedRuns().size(), 1);
}

// Unsigned, altered, foreign-signed, failed and incomplete installers are never started
// and the application keeps running.
TEST_F (AutoUpdaterTest, BadInstallersAreNotStarted)
{
    using Sig = TazuService::InstallerSignature;
    using Body = TazuService::Fault::Body;
    struct Case
    {
        const char* label;
        Sig signature;
        int status;
        Body body;
        // The text expected in the error log tells at which step the installer was refused: in the
        // download or at the signature.
        const char* logged;
    };
    // The last two rows both lose data. A connection dropped within the body fails as a download,
    // while the shortened body arrives as if complete and is stopped by the signature check.
    const Case cases[] = {
        { "unsigned", Sig::none, 0, Body::normal, "no valid code signature" },
        { "altered", Sig::altered, 0, Body::normal, "no valid code signature" },
        { "other key", Sig::wrongKey, 0, Body::normal, "no valid code signature" },
        { "HTTP 500", Sig::valid, 500, Body::normal, "Download failed: HTTP 500" },
        { "HTTP 404", Sig::valid, 404, Body::normal, "Download failed: HTTP 404" },
        { "cut off", Sig::valid, 0, Body::dropMidBody, "Failed to download" },
        { "half body", Sig::valid, 0, Body::truncated, "no valid code signature" },
    };

    service->setLatestAppVersion ("3.2.0");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A fault stays in place until it is cleared and would otherwise spoil the following rows.
        service->clearFaults();
        service->setInstallerSignature (0, c.signature);
        // Status 0 with a normal body stands for no fault; those rows differ just in the
        // signature.
        if (c.status != 0 || c.body != Body::normal)
        {
            TazuService::Fault fault;
            fault.path = "/downloads/dorvo/*";
            fault.status = c.status;
            fault.body = c.body;
            service->addFault (fault);
        }

        if (c.signature == Sig::wrongKey)
        {
            // Wine's WinVerifyTrust compares the digest but follows no certificate chain.
            const auto image = service->installerImage (0);
            const auto file = sandbox.folder / "other-signer.exe";
            file.replaceWithData (image.data(), image.size());
            if (Tazu::CodeSignature::checkFile (file) == Tazu::CodeSignature::Result::valid)
            {
                std::cout << "skipped: " << c.label << ": this system's signature check trusts any signer (no chain check)\n";
                continue;
            }
        }

        AutoUpdater updater { sandbox.host };
        // The faults cover the download path alone, so the check succeeds in each row and the
        // refusal has to come from the update.
        ASSERT_TRUE (updater.checkForUpdates());
        LogWatch log;
        EXPECT_EQ (updateAsync (updater), std::vector<bool> { false });
        EXPECT_FALSE (updater.updateNow());
        EXPECT_TRUE (log.contains (c.logged, productlog::error)) << log.lines().joinIntoString ("\n");
    }

    // A quit request could still be waiting as a posted message, so those are delivered before the
    // count is read.
    ASSERT_TRUE (TazuTest::pumpPosted());
    EXPECT_EQ (sandbox.host.quitCount(), 0);
    EXPECT_TRUE (sandbox.startedRuns().isEmpty());
}

TEST_F (AutoUpdaterTest, AFailedWriteStartsNothing)
{
    juce::MemoryBlock image;
    const auto served = service->installerImage (0);
    image.append (served.data(), served.size());

    // A folder with a file in it stands where the installer is to be written.
    const auto blocker = AutoUpdater::getInstallerFile();
    ASSERT_TRUE (blocker.createDirectory());
    // The file inside keeps the folder from being removed and replaced as an empty one could be.
    ASSERT_TRUE (blocker.getChildFile ("inside").replaceWithText ("x"));

    AutoUpdater updater { sandbox.host };
    LogWatch log;
    EXPECT_FALSE (updater.runInstaller (image));
    EXPECT_EQ (log.count ("Write failed: Tazu Dorvo Setup.exe", productlog::error), 1);
    EXPECT_EQ (sandbox.host.quitCount(), 0);
    blocker.deleteRecursively();

    EXPECT_TRUE (updater.runInstaller (image)); // the same bytes, written
    EXPECT_EQ (sandbox.host.quitCount(), 1);
    ASSERT_TRUE (sandbox.waitForFinishedRun());
}

TEST_F (AutoUpdaterTest, OnlyHttpsAddressesAreDownloaded)
{
    juce::MemoryBlock body;
    LogWatch log;
    // Just the scheme is changed. Host and path still lead to a real installer, so nothing but the
    // scheme can be the reason for the refusal.
    const auto plain = juce::String (service.baseUrl()).replace ("https://", "http://") + "/downloads/dorvo/Tazu%20Dorvo%20Setup.exe";
    EXPECT_FALSE (AutoUpdater::downloadInstaller (juce::URL (plain), body, {}));
    EXPECT_FALSE (AutoUpdater::downloadInstaller (juce::URL ("file:///etc/passwd"), body, {}));
    EXPECT_EQ (body.getSize(), 0u);
    EXPECT_TRUE (log.contains ("not https", productlog::error));
}

TEST (InstallerSignatureCheck, TrailerAndKey)
{
    TazuTest::TempFolder temp;
    TazuService::TestService service;
    ASSERT_TRUE (service.ok());
    const auto image = service->installerImage (0);
    const auto file = temp / "Setup.exe";
    ASSERT_TRUE (file.replaceWithData (image.data(), image.size()));
    EXPECT_TRUE (InstallerSignature::isValid (file));
    // The repeated "ab" gives 64 hex digits, a well-formed key of 32 bytes that did not sign this
    // file. The next line passes text that is no hex at all; both must give false.
    EXPECT_FALSE (InstallerSignature::isValid (file, juce::String::repeatedString ("ab", 32)));
    EXPECT_FALSE (InstallerSignature::isValid (file, "not a key"));

    auto altered = image;
    // One flipped bit in the middle leaves the size and the trailer as they were, so the signature
    // has to cover the content. The change is made in a copy, since the untouched image is needed
    // again below.
    altered[altered.size() / 2] ^= 1;
    ASSERT_TRUE (file.replaceWithData (altered.data(), altered.size()));
    EXPECT_FALSE (InstallerSignature::isValid (file));

    ASSERT_TRUE (file.replaceWithData (image.data(), image.size() - 72)); // trailer removed
    EXPECT_FALSE (InstallerSignature::isValid (file));
    // A file that does not exist gives a plain false as well.
    EXPECT_FALSE (InstallerSignature::isValid (temp / "missing.exe"));
}

//==============================================================================
namespace
{
// Adds the redirected installer folders to the download fixture. Quit requests from the queue
// arrive at the base fixture's own host, so these tests read host and not sandbox.host.
class UpdateJobTest : public ServiceJobsTest
{
protected:
    InstallerSandbox sandbox;
};
} // namespace

TEST_F (UpdateJobTest, AnOutdatedApplicationUpdatesAndCancelsTheBatch)
{
    service->setLatestAppVersion ("3.2.0");
    manager->getProduct (leadsId).status = product::Instance::download;
    manager->queueDownload (leadsId, false);
    // The message has to appear before the quit, so it is awaited first; the longer wait that
    // follows leaves time for the installer's download.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return recorder.count ("error:Tazu Dorvo is out of date and will now update.") == 1; }));
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return host.quitCount() == 1 && manager->getQueueSize() == 0; },
                                      30000));
    ASSERT_TRUE (sandbox.waitForFinishedRun());
    EXPECT_EQ (sandbox.startedRuns().size(), 1);
    ASSERT_TRUE (TazuTest::pumpPosted());
    // The product was queued, so its file would be here if the batch had gone on beside the
    // update.
    EXPECT_FALSE (target ("$welko$/Leads/Lead.wks").exists()); // nothing downloaded
}

TEST_F (UpdateJobTest, UnattendedModeLogsAndDownloadsAnyway)
{
    service->setLatestAppVersion ("3.2.0");
    manager->skipSelfUpdate = true;
    LogWatch log;
    ASSERT_TRUE (downloadAndWait (leadsId));
    // The notice is logged once as information and does not reach the user as an error, which the
    // last check of this test confirms.
    EXPECT_EQ (log.count ("Tazu Dorvo is out of date - update it on this machine. Continuing.", productlog::info), 1);
    EXPECT_TRUE (target ("$welko$/Leads/Lead.wks").existsAsFile());
    EXPECT_EQ (host.quitCount(), 0);
    EXPECT_EQ (recorder.count ("error:Tazu Dorvo is out of date"), 0);
}

TEST_F (UpdateJobTest, AFailedUpdateStillCancelsAndStartsNothing)
{
    service->setLatestAppVersion ("3.2.0");
    // The application is still outdated and its installer can be downloaded, but without a
    // signature it is refused.
    service->setInstallerSignature (0, TazuService::InstallerSignature::none);
    manager->getProduct (leadsId).status = product::Instance::download;
    manager->queueDownload (leadsId, false);
    // The queue must become empty even though no installer starts. An outdated application that
    // cannot update itself does not go on to download the product.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return recorder.count ("error:Tazu Dorvo is out of date") == 1 && manager->getQueueSize() == 0; },
                                      30000));
    // Delivers messages still waiting, so that a late quit request would be seen by the next
    // check.
    ASSERT_TRUE (TazuTest::pumpPosted());
    EXPECT_EQ (host.quitCount(), 0);
    EXPECT_TRUE (sandbox.startedRuns().isEmpty());
    EXPECT_FALSE (target ("$welko$/Leads/Lead.wks").exists());
}
