/*
 * Runs whole product downloads through the manager against a local test service and checks what a
 * user would be left with: files, log lines, messages, toasts and progress. A typical test adds a
 * Fault for some path of the service, starts the download with downloadAndWait or queueDownload,
 * and then compares the target files and the log. downloadAndWait tells whether the download
 * ended, not whether it succeeded, so it is asserted in failing cases too. Notices arrive as
 * posted messages, which is why many tests pump the message loop before they look.
 */
#include "ServiceFixture.h"

#include <GlobalNotifications.h>
#include <JsonText.h>
#include <installer/PluginFiles.h>
#include <platform/NamedEvent.h>

#include <TestSystem.h>

using DownloadJobTest = ServiceJobsTest;

namespace
{
// Gives an iterator to the first file above 1,000,000 bytes, or the end iterator if there is none.
// The callers assert that it is not the end before they use it.
template <typename Files>
auto firstLargeFile (const Files& listed)
{
    return std::find_if (listed.begin(), listed.end(), [] (auto& f)
                         { return f.size > 1000000; });
}
} // namespace

TEST_F (DownloadJobTest, FilesAreWrittenWithTheirListedTimesAndTheCacheHasNoUrls)
{
    LogWatch log;
    ASSERT_TRUE (downloadAndWait (padsId));

    const auto listed = service->fileList (padsId);
    ASSERT_EQ (listed.size(), 13u);
    for (const auto& f : listed)
    {
        SCOPED_TRACE (f.name);
        EXPECT_TRUE (fileMatches (padsId, f));
        // The listed time is parsed to seconds while the file's is in milliseconds, hence the
        // factor of 1000.
        EXPECT_EQ (FileTimes::read (target (f.name))->modifiedMs, TazuService::parseIsoTime (f.mtime) * 1000);
    }
    EXPECT_EQ (partFilesLeft(), 0);

    const auto cache = Tazu::parseJson (ProductManager::getCachedFileList (padsId).loadFileAsString());
    ASSERT_TRUE (cache.isObject());
    // The cached list must keep the files and their total length, but not the download addresses
    // that came with it.
    EXPECT_FALSE (cache.hasProperty ("urls"));
    EXPECT_EQ (cache["files"].size(), 13);
    EXPECT_EQ ((juce::int64) cache["total_length"], (juce::int64) service->totalLength (padsId));

    EXPECT_EQ (log.count ("Pads: Download Attempt 1", Tazu::INFO), 1);
    EXPECT_EQ (log.count ("13 files queued for download ", Tazu::INFO), 1);
    EXPECT_EQ (log.count ("Pads: Download completed successfully", Tazu::INFO), 1);
    // The only error line allowed: it comes from the check before the transfers, when none of the
    // 13 files exists yet.
    EXPECT_EQ (log.lines (Tazu::ERR), juce::StringArray ("Pads: Files missing: 13")); // the check before

    // Everything present: one attempt without transfers, and success again.
    EXPECT_EQ (manager->getProduct (padsId).status.load(), product::Instance::installed); // the closing verification
    // The finished download left the product installed. Marking it as update makes it ready for
    // another download although its files are all there.
    manager->getProduct (padsId).status = product::Instance::update;
    service->clearRequests();
    // A second watch, because the first already holds one "Attempt 1" line and its counts would
    // mix both runs.
    LogWatch again;
    ASSERT_TRUE (downloadAndWait (padsId));
    EXPECT_EQ (service->requestsTo ("/files/").size(), 0u);
    EXPECT_EQ (again.count ("Pads: Download Attempt 1", Tazu::INFO), 1);
    EXPECT_EQ (again.count ("Pads: Download completed successfully", Tazu::INFO), 1);
}

TEST_F (DownloadJobTest, AWrongCrcIsNeverWrittenAndThePreviousFileStays)
{
    const auto listed = service->fileList (leadsId);
    ASSERT_EQ (listed.size(), 1u);
    const auto file = target (listed[0].name);
    file.getParentDirectory().createDirectory();
    // An old file at the target shows whether a refused transfer touches what is already there.
    ASSERT_TRUE (file.replaceWithText ("the previous version"));

    TazuService::Fault fault;
    fault.path = listed[0].urlPath;
    fault.body = TazuService::Fault::Body::wrongCrc;
    // The fault has no limit on how often it applies, so every retry receives the wrong checksum
    // as well.
    service->addFault (fault);

    LogWatch log;
    recorder.events.clear();
    ASSERT_TRUE (downloadAndWait (leadsId));

    EXPECT_EQ (fileText (file), "the previous version");
    EXPECT_EQ (partFilesLeft(), 0);
    EXPECT_TRUE (log.contains ("wrong crc: ", Tazu::ERR));
    EXPECT_FALSE (log.contains ("?t=")); // the file's token is not logged
    // The fifth attempt is reached, so a wrong checksum is retried and not taken as final at once.
    EXPECT_EQ (log.count ("Leads: Download Attempt 5", Tazu::INFO), 1);
    EXPECT_EQ (recorder.count ("error:Failed to download \"Leads\"."), 1);
    EXPECT_EQ (log.count ("Leads: Download completed successfully"), 0);
}

TEST_F (DownloadJobTest, NotFoundAndServerErrorsAreRetriedWhileForbiddenStopsTheAttempt)
{
    struct Case
    {
        int status;
        bool retried;
    };
    // A missing file or a server error may pass and is tried again; a 403 is a refusal that
    // another request would not change.
    for (const auto& c : { Case { 404, true }, Case { 500, true }, Case { 403, false } })
    {
        SCOPED_TRACE (c.status);
        const auto listed = service->fileList (leadsId);
        // The previous case may have left the finished file, and with it in place nothing would be
        // requested.
        target (listed[0].name).deleteFile();
        service->clearFaults();
        service->clearRequests();

        TazuService::Fault fault;
        fault.path = listed[0].urlPath;
        fault.status = c.status;
        // Four failures let the fifth request through. The 403 case leaves the fault unlimited, so
        // its single request would also fail if repeated.
        fault.failFirst = c.retried ? 4 : 0;
        service->addFault (fault);

        LogWatch log;
        manager->getProduct (leadsId).status = product::Instance::download;
        ASSERT_TRUE (downloadAndWait (leadsId));

        const auto tries = service->requestsTo (listed[0].urlPath).size();
        if (c.retried)
        {
            EXPECT_EQ (tries, 5u); // four failures, then the file
            EXPECT_TRUE (fileMatches (leadsId, listed[0]));
            EXPECT_EQ (log.count ("Leads: Download completed successfully"), 1);
        }
        else
        {
            EXPECT_EQ (tries, 1u);
            EXPECT_FALSE (target (listed[0].name).exists());
            // The refusal ends the download itself: one failure line and no second attempt.
            EXPECT_EQ (log.count ("Leads: Failed to download", Tazu::ERR), 1);
            EXPECT_EQ (log.count ("Leads: Download Attempt 2"), 0);
        }
    }
}

TEST_F (DownloadJobTest, AFileHostThatNeverAnswersEndsTheDownloadAsAFailureAfterOneRound)
{
    // A loopback socket the kernel connects and no one ever answers: each TLS handshake
    // stalls until the connect time-out. Without a bound the job would try each of the 13
    // files 25 times, one after another.
    juce::StreamingSocket stalled;
    // Port 0 lets the system choose a free port, which is read back for the address below.
    ASSERT_TRUE (stalled.createListener (0, "127.0.0.1"));
    service->setFileBaseUrl ("https://127.0.0.1:" + std::to_string (stalled.getBoundPort()));

    LogWatch log;
    // The outcome is kept and asserted only after the socket is closed, so even a download that
    // hangs has its stalled connections ended.
    const bool ended = downloadAndWait (padsId, 120000);
    stalled.close();
    ASSERT_TRUE (ended) << "the download was still running after 2 minutes";

    // Four silent connections are the bound. Trying 13 files 25 times would mean 325 connections,
    // each waiting for its time-out.
    EXPECT_EQ (log.countContaining ("gave no reply to 4 connections in a row", Tazu::ERR), 1) << log.allText();
    EXPECT_EQ (log.count ("Pads: Failed to download", Tazu::ERR), 1);
    EXPECT_EQ (log.count ("Pads: Download Attempt 2"), 0);
    EXPECT_EQ (log.count ("Pads: Download completed successfully"), 0);
    for (const auto& f : service->fileList (padsId))
        EXPECT_FALSE (target (f.name).exists()) << f.name;
}

TEST_F (DownloadJobTest, AConnectionKilledMidFileIsRetriedAndTheFileIsRight)
{
    const auto listed = service->fileList (padsId);
    const auto big = firstLargeFile (listed);
    // Needed before big is dereferenced: without a large file in the list it would be the end
    // iterator.
    ASSERT_NE (big, listed.end());

    TazuService::Fault fault;
    fault.path = big->urlPath;
    fault.body = TazuService::Fault::Body::dropMidBody;
    // Hits the first request for the file only, so the retry is served in full.
    fault.times = 1;
    service->addFault (fault);

    LogWatch log;
    ASSERT_TRUE (downloadAndWait (padsId));
    // At least two: the one that was cut off and the one that delivered the file.
    EXPECT_GE (service->requestsTo (big->urlPath).size(), 2u);
    for (const auto& f : listed)
        EXPECT_TRUE (fileMatches (padsId, f)) << f.name;
    EXPECT_EQ (partFilesLeft(), 0);
    EXPECT_EQ (log.count ("Pads: Download completed successfully"), 1);
}

TEST_F (DownloadJobTest, AFullDiskFailsWithTheDiskFullMessageAndLosesNoFile)
{
    const auto listed = service->fileList (padsId);
    const auto big = firstLargeFile (listed);
    ASSERT_NE (big, listed.end());

    // A small file system in place of the content folder.
    TazuTest::ScopedTmpfs full (library, "size=1m", "tazu-full");
    // Mounting needs rights that a test run may not have, so the test is skipped instead of
    // failing.
    if (! full.mounted)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << full.error;

    const auto old = target (big->name);
    old.getParentDirectory().createDirectory();
    // 11 characters 20000 times are 220,000 bytes. Together with a new file of over 1,000,000
    // bytes that is more than the 1,048,576 of the mount, so the old file cannot be replaced by a
    // complete new one.
    ASSERT_TRUE (old.replaceWithText (juce::String::repeatedString ("old sample ", 20000)));
    const auto before = fileText (old);

    // The check before the download would stop it; this is about the writes.
    host.setFreeBytes ([] (const juce::File&)
                       { return (juce::int64) 1 << 40; });
    LogWatch log;
    ASSERT_TRUE (downloadAndWait (padsId));
    // Gives the failure message, which is posted, time to arrive, and a second one time to show up
    // if there were any.
    pump (100);

    EXPECT_EQ (fileText (old), before);
    EXPECT_EQ (partFilesLeft(), 0);
    // Only the start of the path is compared, since which file meets the full disk first is not
    // fixed.
    EXPECT_TRUE (log.contains ("Write failed: " + library.getFullPathName(), Tazu::ERR));

    // One message for the whole download, even if several files failed. The check also guards the
    // access to the first message below.
    ASSERT_EQ (actions.messages.size(), 1) << actions.messages.joinIntoString ("\n");
    const auto folder = library.getFullPathName();
    EXPECT_EQ (actions.messages[0], "permission_error:" + folder + ":Failed to download *Pads*.\n\nThe disk is full: there is not enough free space for *" + folder + "*.\n\nFree some space on that drive and try again.");
    EXPECT_TRUE (log.contains ("Pads: the disk is full: " + folder, Tazu::ERR));
    EXPECT_EQ (log.count ("Pads: Download completed successfully"), 0);
}

TEST_F (DownloadJobTest, AFailedDownloadAnnouncesNewContentButIsNotNamedAsCompleted)
{
    TazuService::Fault fault;
    fault.path = service->fileList (leadsId)[0].urlPath;
    // With 403 the Leads download fails after a single request, so the batch moves on to Pads
    // quickly.
    fault.status = 403;
    service->addFault (fault);

    Tazu::GlobalNotifications listener;
    // Atomic, so that the callback may count on another thread than the one that reads it.
    std::atomic<int> heard { 0 };
    listener.addListener ("com.tazu.welko.new_content", [&]
                          { ++heard; });

    manager->setShowNotifications (true);
    manager->getProduct (leadsId).status = product::Instance::download;
    manager->getProduct (padsId).status = product::Instance::download;
    // Queued one after the other without waiting, so that both belong to the same batch.
    manager->queueDownload (leadsId, false);
    manager->queueDownload (padsId, false);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getQueueSize() == 0; },
                                      60000));
    // The queue being empty does not mean the notices have arrived; the pause also lets an
    // unwanted second toast appear.
    pump (200);

    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return heard.load() > 0; },
                                      5000));
    // One toast for the batch, and it names Pads alone: the failed Leads must be neither named nor
    // counted.
    ASSERT_EQ (toasts->size(), 1u);
    EXPECT_EQ (toasts->at (0).title, "Download Complete");
    EXPECT_EQ (toasts->at (0).message, "Pads has completed downloading.");
}

TEST_F (DownloadJobTest, ABatchOfThreeGivesOneToastNamingTwoAndCountingTheRest)
{
    manager->setShowNotifications (true);
    // Bass brings the plug-in and Leads: three downloads in one batch, in that order.
    manager->getProduct (pluginId).status = product::Instance::download;
    // Leads is set to download as well, so that it joins the batch instead of being left out as
    // installed.
    manager->getProduct (leadsId).status = product::Instance::download;
    ASSERT_TRUE (downloadAndWait (bassId));
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! toasts->empty(); },
                                      5000));
    pump (200);
    ASSERT_EQ (toasts->size(), 1u);
    // Three products finished: the first two are named and the remaining 3 - 2 = 1 is counted.
    EXPECT_EQ (toasts->at (0).message, "Bass, Welko and 1 other have completed downloading.");

    // Without notifications nothing is shown, and the names do not carry over.
    manager->setShowNotifications (false);
    manager->getProduct (padsId).status = product::Instance::download;
    ASSERT_TRUE (downloadAndWait (padsId));
    pump (200);
    // Still the one toast from before, as the batch of Pads ran with notifications off.
    EXPECT_EQ (toasts->size(), 1u);

    manager->setShowNotifications (true);
    manager->getProduct (leadsId).status = product::Instance::update;
    ASSERT_TRUE (downloadAndWait (leadsId));
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return toasts->size() == 2; },
                                      5000));
    // Names Leads alone. Had the name of Pads been kept from the silent batch, it would turn up
    // here.
    EXPECT_EQ (toasts->at (1).message, "Leads has completed downloading.");
}

TEST_F (DownloadJobTest, TheInstallerIsFetchedEachTimeAndWrittenOnlyWhenThatVersionIsMissing)
{
    const juce::String vst2 (TazuService::PluginFiles::defaultVst2Folder());
    manager->setVst2Folder (vst2);
    const auto listed = service->fileList (pluginId);
    ASSERT_EQ (listed.size(), 1u);
    ASSERT_TRUE (listed[0].installer);
    const auto setup = target (listed[0].name);
    setup.deleteFile(); // the temporary folder outlives the tests of this process

    // Puts the plug-in files in place as if the installer had run, so that the catalogue's version
    // counts as installed.
    ASSERT_TRUE (service->writeInstalledPlugins (pluginId, vst2.toStdString()));
    service->clearRequests();
    ASSERT_TRUE (downloadAndWait (pluginId));
    // The request is made even though the result is not needed on disk.
    EXPECT_EQ (service->requestsTo (listed[0].urlPath).size(), 1u);
    EXPECT_FALSE (setup.exists()); // the catalogue's version is installed: nothing written
    EXPECT_EQ (manager->getProduct (pluginId).status.load(), product::Instance::installed) << "verified without an installer run";

    // Removing one plug-in file is enough for that version to count as missing.
    juce::File (vst2).getChildFile ("Welko.dll").deleteFile();
    manager->getProduct (pluginId).status = product::Instance::update; // as a verification now finds it
    service->clearRequests();
    LogWatch log;
    ASSERT_TRUE (downloadAndWait (pluginId));
    EXPECT_EQ (service->requestsTo (listed[0].urlPath).size(), 1u);
    // Same request as before, but now the setup file is written to its target.
    EXPECT_TRUE (fileMatches (pluginId, listed[0]));
    EXPECT_EQ (partFilesLeft(), 0);
    EXPECT_EQ (log.count ("Welko: Download completed successfully"), 1);
}

TEST_F (DownloadJobTest, DownloadsStoppedByStopAllAreNeitherSuccessfulNorAnnouncedAsComplete)
{
    // Leads trickles, so its job is still transferring when everything is stopped; Pads
    // waits behind it and is removed before it ran.
    TazuService::Fault fault;
    fault.path = service->fileList (leadsId)[0].urlPath;
    fault.body = TazuService::Fault::Body::trickle;
    // Slow enough that the file is still on its way when stopAll is called.
    fault.trickleBytesPerSecond = 500;
    service->addFault (fault);

    Tazu::GlobalNotifications listener;
    std::atomic<int> heard { 0 };
    listener.addListener ("com.tazu.welko.new_content", [&]
                          { ++heard; });

    manager->setShowNotifications (true);
    auto& leads = manager->getProduct (leadsId);
    leads.status = product::Instance::download;
    manager->getProduct (padsId).status = product::Instance::download;
    manager->queueDownload (leadsId, false);
    manager->queueDownload (padsId, false);
    ASSERT_EQ (manager->getQueueSize(), 2);

    LogWatch log;
    // Waits for the first bytes, so that the stop meets a running transfer and not a job that has
    // yet to start.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return leads.progress.downloadedBytes.load() > 0; },
                                      20000));
    // stopAll returns once the jobs ended: what they posted, and a pulse they sent, are
    // there once a message posted now arrived.
    manager->stopAll();
    ASSERT_TRUE (TazuTest::pumpPosted());
    // Looks at the event itself too, so a pulse that the listener has not heard yet would still be
    // noticed.
    EXPECT_FALSE (Tazu::NamedEvent ("com.tazu.welko.new_content").isSet());

    EXPECT_EQ (manager->getQueueSize(), 0);
    // Both products must be idle again, the one stopped in mid-transfer and the one that never
    // started.
    EXPECT_TRUE (leads.isIdle());
    EXPECT_TRUE (manager->getProduct (padsId).isIdle());
    EXPECT_EQ (log.count ("Leads: Download completed successfully"), 0);
    EXPECT_EQ (log.count ("Pads: Download completed successfully"), 0);
    EXPECT_TRUE (toasts->empty()) << (toasts->empty() ? "" : toasts->at (0).message);
    EXPECT_EQ (heard.load(), 0);
    EXPECT_FALSE (target (service->fileList (leadsId)[0].name).exists());
}

TEST_F (DownloadJobTest, StoppedMidWayThroughALargeFileLeavesNeitherItNorItsTemporaryFile)
{
    // The large file trickles, so its temporary file is being written by the writer
    // thread when everything is stopped.
    const auto listed = service->fileList (padsId);
    const auto big = firstLargeFile (listed);
    ASSERT_NE (big, listed.end());
    TazuService::Fault fault;
    fault.path = big->urlPath;
    fault.body = TazuService::Fault::Body::trickle;
    // A file of over 1,000,000 bytes takes at least 2.5 seconds at this rate, which leaves time to
    // find its temporary file and stop.
    fault.trickleBytesPerSecond = 400000;
    service->addFault (fault);

    auto& pads = manager->getProduct (padsId);
    pads.status = product::Instance::download;
    manager->queueDownload (padsId, false);

    LogWatch log;
    // A temporary file on disk is the sign that the large file is being streamed.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return partFilesLeft() > 0; },
                                      20000));
    manager->stopAll();
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getQueueSize() == 0 && pads.isIdle(); },
                                      20000));
    // Waited for separately, because the writer may remove the file a little after the product has
    // become idle.
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return partFilesLeft() == 0; }));
    ASSERT_TRUE (TazuTest::pumpPosted());

    EXPECT_EQ (partFilesLeft(), 0);
    EXPECT_FALSE (target (big->name).exists());
    EXPECT_EQ (log.count ("Pads: Download completed successfully"), 0);
    // Being stopped is not a disk problem and must not be logged as one.
    EXPECT_FALSE (log.contains ("Write failed"));
}

TEST_F (DownloadJobTest, AFileCutShortByAFullDiskNeverReplacesThePreviousOne)
{
    // The disk fills up inside the last buffered write of a small file: the write comes
    // back short without an error, and the short file must not go over the old one.
    TazuTest::ScopedTmpfs full (library, "size=1m", "tazu-full");
    if (! full.mounted)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << full.error;

    const auto listed = service->fileList (leadsId);
    ASSERT_EQ (listed.size(), 1u);
    // More than the single page of 4096 bytes that is freed below, so the new file can start but
    // not be completed.
    ASSERT_GT (listed[0].size, 4096u);
    const auto old = target (listed[0].name);
    ASSERT_TRUE (old.getParentDirectory().createDirectory());
    ASSERT_TRUE (old.replaceWithText ("the previous version"));
    const auto before = fileText (old);

    // Fill the disk, then free exactly one page of it.
    const auto spare = library.getChildFile ("spare");
    // Takes its page before the disk is filled; deleting it later gives exactly that page back.
    ASSERT_TRUE (spare.replaceWithText (juce::String::repeatedString ("s", 4096)));
    {
        // The inner scope closes the filler before the spare file is deleted, so nothing of it can
        // be written into the freed page.
        juce::FileOutputStream filler (library.getChildFile ("filler"), 4096);
        ASSERT_TRUE (filler.openedOk());
        const juce::String page = juce::String::repeatedString ("f", 4096);
        // Ends at the first write that fails, after at most 256 pages on a disk of 1 MiB. The
        // bound of 4 MiB stops the loop if the mount is larger than expected.
        while (filler.write (page.toRawUTF8(), 4096) && filler.getPosition() < 4 * 1024 * 1024)
        {
        }
    }
    ASSERT_TRUE (spare.deleteFile());

    // The free-space check before the download would stop it; this is about the write.
    host.setFreeBytes ([] (const juce::File&)
                       { return (juce::int64) 1 << 40; });
    LogWatch log;
    ASSERT_TRUE (downloadAndWait (leadsId));
    pump (100);

    // The old text must survive unchanged: a short write has to count as a failure although the
    // system reported no error.
    EXPECT_EQ (fileText (old), before);
    EXPECT_EQ (partFilesLeft(), 0);
    // Here the full path is known, as the product has a single file.
    EXPECT_TRUE (log.contains ("Write failed: " + old.getFullPathName(), Tazu::ERR));
    ASSERT_EQ (actions.messages.size(), 1) << actions.messages.joinIntoString ("\n");
    EXPECT_TRUE (actions.messages[0].startsWith ("permission_error:" + library.getFullPathName() + ":Failed to download *Leads*.\n\nThe disk is full"));
    EXPECT_EQ (log.count ("Leads: Download completed successfully"), 0);
}

TEST_F (DownloadJobTest, AFileListedTwiceIsWrittenOnceWithoutAWriteFailure)
{
    // Both transfers of the doubled entry run at once: each writes its own temporary file.
    const auto listed = service->fileList (twinsId);
    ASSERT_EQ (listed.size(), 2u);
    // The same name in both entries is what makes the two transfers compete for one target.
    ASSERT_EQ (listed[0].name, listed[1].name);

    TazuService::Fault slow; // both transfers are under way together
    slow.path = listed[0].urlPath.substr (0, listed[0].urlPath.rfind ('/') + 1) + "*";
    slow.body = TazuService::Fault::Body::trickle;
    slow.trickleBytesPerSecond = 200000;
    service->addFault (slow);

    LogWatch log;
    ASSERT_TRUE (downloadAndWait (twinsId));
    pump (100);

    // Checking the first entry is enough, since both share one target.
    EXPECT_TRUE (fileMatches (twinsId, listed[0]));
    EXPECT_FALSE (log.contains ("Write failed"));
    EXPECT_TRUE (actions.messages.isEmpty()) << actions.messages.joinIntoString ("\n");
    EXPECT_EQ (log.count ("Twins: Download completed successfully"), 1);
    EXPECT_TRUE (target (listed[0].name).getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.tazu-part").isEmpty());
}

TEST_F (DownloadJobTest, AFailedFileListRequestIsNotNamedAsCompletedButAnnouncesNewContent)
{
    TazuService::Fault fault;
    // The wildcard covers the file list request of whichever product is downloaded.
    fault.path = "/products/urls/*";
    fault.status = 500;
    service->addFault (fault);

    Tazu::GlobalNotifications listener;
    std::atomic<int> heard { 0 };
    listener.addListener ("com.tazu.welko.new_content", [&]
                          { ++heard; });

    manager->setShowNotifications (true);
    LogWatch log;
    ASSERT_TRUE (downloadAndWait (leadsId));
    pump (200);

    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return heard.load() > 0; },
                                      5000));
    // The message is guarded by the test for empty, so that at is never called without a toast.
    EXPECT_TRUE (toasts->empty()) << (toasts->empty() ? "" : toasts->at (0).message);
    EXPECT_EQ (log.count ("Leads: Download completed successfully"), 0);
}

TEST_F (DownloadJobTest, ADownloadWithoutItsFileListSaysWhyAndShowsTheFailure)
{
    struct Case
    {
        const char* what;
        TazuService::Fault fault;
        // The text expected right after the opening bracket of the log line, so it has to be the
        // start of the cause.
        const char* cause;
    };
    TazuService::Fault serverError, forbidden, noAnswer;
    serverError.path = forbidden.path = noAnswer.path = "/products/urls/*";
    serverError.status = 500;
    forbidden.status = 403;
    // As long as the wait given to downloadAndWait below, so the test passes only if the request
    // gives up earlier by itself.
    noAnswer.delayMs = 60000; // the request's own time-out ends it
    for (const auto& c : { Case { "server error", serverError, "HTTP Error 500" },
                           Case { "forbidden", forbidden, "HTTP Error 403" },
                           Case { "no answer", noAnswer, "" } })
    {
        SCOPED_TRACE (c.what);
        // Removes the fault of the previous case, which has the same path and would otherwise
        // still apply.
        service->clearFaults();
        service->addFault (c.fault);
        LogWatch log;
        // The error event is counted per case, so events of the case before must not remain.
        recorder.events.clear();
        ASSERT_TRUE (downloadAndWait (leadsId, 60000));
        EXPECT_TRUE (log.contains (juce::String ("Leads: Failed to download: the file list could not be loaded (") + c.cause, Tazu::ERR))
            << log.lines (Tazu::ERR).joinIntoString ("\n");
        EXPECT_EQ (recorder.count ("error:Failed to download \"Leads\"."), 1);
        EXPECT_EQ (log.count ("Leads: Download completed successfully"), 0);
    }
    service->clearFaults();
}

TEST_F (DownloadJobTest, TemporaryFilesOfAKilledDownloadGoAtItsNextDownload)
{
    const auto lead = target ("$welko$/Leads/Lead.wks");
    ASSERT_TRUE (lead.getParentDirectory().createDirectory());
    // Writes a small file next to the lead file and returns it, so that it can be looked for after
    // the download.
    auto place = [&] (const juce::String& name)
    {
        const auto f = lead.getSiblingFile (name);
        EXPECT_TRUE (f.replaceWithText ("left behind"));
        return f;
    };

    // Left by a killed download (ours, just written), and names that only look alike.
    const auto stale = place (".Lead.wks.17.tazu-part");
    // Each misses that form in one way: no leading dot, letters in the number, another file's
    // name, no number, or a negative one. Deleting by a looser pattern would take files that
    // belong to someone else.
    const juce::File notOurs[] = { place ("Lead.wks.tazu-part"), place (".Lead.wks.x1.tazu-part"), place (".Other.wks.3.tazu-part"), place (".Lead.wks.tazu-part"), place (".Lead.wks.-4.tazu-part") };

    ASSERT_TRUE (downloadAndWait (leadsId));
    EXPECT_FALSE (stale.exists());
    for (const auto& f : notOurs)
        EXPECT_TRUE (f.existsAsFile()) << f.getFileName();
    EXPECT_TRUE (fileMatches (leadsId, service->fileList (leadsId)[0]));
}

TEST_F (DownloadJobTest, ProgressOfManySmallFilesRisesAndEndsAtTheWholeList)
{
    // Reports of files that end close together are coalesced; the last figure still
    // comes, and no figure seen by the views ever goes back.
    struct Watch : ProductManager::Listener
    {
        ProductManager* manager = nullptr;
        std::vector<double> completions, fractions;
        void progressChanged (int id) override
        {
            // The listener hears of every product, so the others are left out.
            if (id != padsId)
                return;
            const auto& progress = manager->getProduct (id).progress;
            // Reads the figures as they are when the notice arrives, not as they were when it was
            // posted; with coalesced notices some values are never seen.
            completions.push_back (progress.completion.load());
            fractions.push_back (progress.fileFraction.load());
        }
    } watch;
    // Set before the listener is added, as the callback uses the pointer without a check.
    watch.manager = manager.get();
    manager->addListener (&watch);

    const auto listed = service->fileList (padsId);
    juce::int64 total = 0;
    for (const auto& f : listed)
        total += (juce::int64) f.size;

    // Not asserted at once: a failed ASSERT would leave the test with watch, a local object, still
    // registered at the manager.
    const bool done = downloadAndWait (padsId);
    pump (100); // progress notices still posted
    manager->removeListener (&watch);
    ASSERT_TRUE (done);

    const auto& progress = manager->getProduct (padsId).progress;
    // Counts the bytes of the listed files exactly once each, as the sum above does.
    EXPECT_EQ (progress.downloadedBytes.load(), total);
    EXPECT_EQ (progress.fileFraction.load(), 1.0);
    ASSERT_FALSE (watch.completions.empty());
    // Exactly 1.0, so the last notice must come after the last byte was counted and not be lost in
    // the coalescing.
    EXPECT_EQ (watch.completions.back(), 1.0);
    EXPECT_EQ (watch.fractions.back(), 1.0);
    // Equal neighbours are allowed, a smaller value after a larger one is not.
    EXPECT_TRUE (std::is_sorted (watch.completions.begin(), watch.completions.end()));
    EXPECT_TRUE (std::is_sorted (watch.fractions.begin(), watch.fractions.end()));
}
