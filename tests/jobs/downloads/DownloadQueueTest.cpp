/*
 * Runs the download queue of a product manager against a test service and checks what gets queued,
 * in which order, and what a cancel, a refusal or a quit leaves behind. Each test sets product
 * statuses, and where sizes matter a parsed file list, then calls the manager and reads back queue
 * positions, recorded events, log lines or files on disk. Work finishes through the message loop,
 * so results that come later are awaited with pumpUntil, while checks made right after queueing
 * rely on the delayed file-list answers. Products, service, recorder and library folder are shared
 * fixture state, so tests that loop over cases must bring it back to idle between rounds.
 */
#include "ServiceFixture.h"

#include <SystemProbes.h>
#include <jobs/UpdateFileListJob.h>

/** The file-list requests answer late, so queued jobs stay in the queue while a test looks. */
class DownloadQueueTest : public ServiceJobsTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the lines below already use service and
        // manager.
        ServiceJobsTest::SetUp();
        TazuService::Fault slow;
        slow.path = "/products/urls/*";
        slow.delayMs = 1500;
        service->addFault (slow);
        // All five products start out as downloadable; a test that needs an installed product or
        // an update overrides that one status before it queues anything.
        for (const auto id : { pluginId, padsId, bassId, leadsId, devId })
            manager->getProduct (id).status = product::Instance::download;
    }

    // Returns the queued ids in queue order. A negative position means the product is not queued,
    // and the map sorts the rest by position: Leads at 1 and Pads at 0 give { padsId, leadsId },
    // whatever order getProductIds() has.
    juce::Array<int> queuedIds() const
    {
        std::map<int, int> byPosition;
        for (const auto id : manager->getProductIds())
            if (const auto at = manager->getQueuePosition (id); at >= 0)
                byPosition[at] = id;
        juce::Array<int> ids;
        for (const auto& [at, id] : byPosition)
            ids.add (id);
        return ids;
    }
};

TEST_F (DownloadQueueTest, AProductIsQueuedOnceAndOnlyWhenItCanBeDownloaded)
{
    // An installed product has nothing to download, so the call must leave the queue empty without
    // queueing it for anything else.
    manager->getProduct (leadsId).status = product::Instance::installed;
    manager->queueDownload (leadsId, false);
    EXPECT_EQ (manager->getQueueSize(), 0);

    const auto firstBatch = manager->batchStartMs;
    manager->queueDownload (padsId, false);
    EXPECT_NE (manager->batchStartMs, firstBatch); // an idle pool starts a batch
    const auto batch = manager->batchStartMs;
    // Lets the millisecond clock move on. Without the pause a batch wrongly started again by the
    // next calls could get the same time stamp, and the comparison with batch would still hold.
    juce::Thread::sleep (5);
    // Queueing the same id again must add no second entry, so the size stays 1.
    manager->queueDownload (padsId, false);
    EXPECT_EQ (manager->getQueueSize(), 1);
    EXPECT_EQ (manager->getProduct (padsId).action.load(), product::Instance::queued);
    EXPECT_TRUE (manager->hasQueuedDownloads());
    EXPECT_FALSE (manager->isQueuedForVerify (padsId));
    EXPECT_EQ (manager->getQueuePosition (leadsId), -1);

    // The update status makes a product queueable just as download does; the same product was
    // turned away above while it was installed.
    manager->getProduct (leadsId).status = product::Instance::update;
    manager->queueDownload (leadsId, false);
    EXPECT_EQ (manager->batchStartMs, batch); // the pool is busy: same batch
    EXPECT_EQ (queuedIds(), juce::Array<int> ({ padsId, leadsId }));
}

TEST_F (DownloadQueueTest, RequiredProductsComeAlongInOrder)
{
    manager->getProduct (pluginId).status = product::Instance::installed;
    manager->queueDownload (bassId, false); // requires the installed plug-in and Leads
    EXPECT_EQ (queuedIds(), juce::Array<int> ({ bassId, leadsId }));
}

TEST_F (DownloadQueueTest, RequiredPluginsStayOutWhenTheyAreNotToBeQueued)
{
    struct Case
    {
        // Copied to manager->queueRequiredPlugins; it decides whether a required plug-in that is
        // not installed is queued too. Leads, an expansion, comes along in both cases.
        bool queuePlugins;
        juce::Array<int> queued;
    };
    for (const auto& c : { Case { true, { bassId, pluginId, leadsId } }, Case { false, { bassId, leadsId } } })
    {
        SCOPED_TRACE (c.queuePlugins);
        manager->queueRequiredPlugins = c.queuePlugins;
        manager->queueDownload (bassId, false); // requires the plug-in (not installed) and Leads
        EXPECT_EQ (queuedIds(), c.queued);
        // The next case queues the same ids, so the test waits until all three products are idle
        // again; otherwise entries or actions left from this round could change the order it
        // reads.
        manager->cancelAll (false);
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return manager->getProduct (bassId).isIdle() && manager->getProduct (pluginId).isIdle()
                                                   && manager->getProduct (leadsId).isIdle(); }));
    }
}

TEST_F (DownloadQueueTest, InstallAllQueuesTheMissingReleasedExpansionsOfTheFamily)
{
    // The lists have no files, only totals: the missing bytes come from total_length, here 5000 +
    // 7000 = 12000.
    ASSERT_NE (manager->parseFileList (bassId, R"({"files":[],"total_length":5000})"), nullptr);
    ASSERT_NE (manager->parseFileList (leadsId, R"({"files":[],"total_length":7000})"), nullptr);
    manager->getProduct (padsId).status = product::Instance::installed;

    const auto missing = manager->getMissingExpansions (pluginId);
    EXPECT_EQ (missing.count, 2); // Bass and Leads: Pads is installed, Dev in development
    EXPECT_EQ (missing.bytes, 12000);

    manager->queueDownload (leadsId, false);
    EXPECT_EQ (manager->getMissingExpansions (pluginId).count, 1); // queued ones are not missing

    // With true the plug-in brings its missing expansions along. Leads already waits at position 0
    // and keeps its place, the plug-in follows at 1 and Bass at 2.
    manager->queueDownload (pluginId, true);
    auto ids = queuedIds();
    ASSERT_EQ (ids.size(), 3);
    EXPECT_EQ (ids[0], leadsId);
    EXPECT_EQ (ids[1], pluginId);
    EXPECT_EQ (ids[2], bassId); // Bass's own requirements are not followed twice
    EXPECT_EQ (manager->getMissingExpansions (pluginId).count, 0);
}

TEST_F (DownloadQueueTest, TheFreeSpaceCheckRefusesWithItsText)
{
    ASSERT_NE (manager->parseFileList (padsId, R"({"files":[{"NAME":"$welko$/Huge.wav","SIZE":10000000000,"CRC32C":1}],
                                                  "total_length":10000000000})"),
               nullptr);
    // The message uses decimal units: 4000000000 bytes read as 4 GB and the 10000000000 of the
    // list as 10 GB.
    const juce::int64 free = 4000000000;
    juce::File asked;
    host.setFreeBytes ([&] (const juce::File& f)
                       { asked = f; return free; });

    // Events from the set-up are dropped, so the count below covers this one attempt.
    recorder.events.clear();
    manager->queueDownload (padsId, false);
    EXPECT_EQ (manager->getQueueSize(), 0);
    EXPECT_EQ (asked, library);
    EXPECT_EQ (recorder.count ("error:Insufficient free space on content drive. 4 GB available. 10 GB required."), 1)
        << recorder.events.back();

    // Everything on disk: nothing is needed, whatever the free space.
    manager->getFileList (manager->getProduct (padsId))->files[0].sizeOnDisk = 10000000000;
    // The file's sizeOnDisk now equals its SIZE, so 10 GB - 10 GB = 0 bytes are still needed and
    // the same 4 GB of free space suffice.
    manager->queueDownload (padsId, false);
    EXPECT_EQ (manager->getQueueSize(), 1);
}

TEST_F (DownloadQueueTest, ARefusedFileListNeverBlocksLaterDownloads)
{
    // The largest signed 64-bit number, a negative one, a fraction and a string: none is accepted
    // as a file size.
    for (const auto* size : { "9223372036854775807", "-5", "1.5", "\"big\"" })
    {
        SCOPED_TRACE (size);
        LogWatch log;
        EXPECT_EQ (manager->parseFileList (leadsId, juce::String (R"({"files":[{"NAME":"$welko$/Leads/Lead.wks","SIZE":)") + size + R"(,"CRC32C":1}],"total_length":9223372036854775807})"),
                   nullptr);
        EXPECT_TRUE (log.contains ("Refusing the file list", Tazu::ERR));
        // A refused list leaves the product's list object in place but not loaded, so the download
        // below is queued as if no list had been cached.
        EXPECT_FALSE (manager->getFileList (manager->getProduct (leadsId))->loaded);
    }

    recorder.events.clear();
    manager->queueDownload (leadsId, false);
    EXPECT_EQ (manager->getQueuePosition (leadsId), 0);
    EXPECT_EQ (recorder.count ("error:"), 0);
}

TEST_F (DownloadQueueTest, TheFreeSpaceCheckCountsTheListFetchedWhenNoneWasCached)
{
    // Nothing cached: at queueing time nothing is known to be needed.
    ASSERT_FALSE (manager->getFileList (manager->getProduct (padsId))->loaded);
    host.setFreeBytes ([] (const juce::File&)
                       { return (juce::int64) 1000; });
    recorder.events.clear();
    LogWatch log;
    manager->queueDownload (padsId, false);
    // The product gets into the queue because the needed size is still unknown; the check that
    // fails comes after the delayed list has arrived.
    ASSERT_EQ (manager->getQueuePosition (padsId), 0);

    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getQueueSize() == 0 && manager->getProduct (padsId).isIdle(); },
                                      20000));
    // Keeps the message loop going a little longer, so that a second error or a late success
    // message would show up in the counts.
    pump (100);
    // The text stops before the required amount, which depends on the list the service sends; 1000
    // free bytes are shown as 1 kB.
    EXPECT_EQ (recorder.count ("error:Insufficient free space on content drive. 1 kB available. "), 1)
        << recorder.events.back();
    EXPECT_FALSE (library.getChildFile ("Pads").exists()); // no file was fetched
    EXPECT_EQ (service->requestsTo ("/files/" + std::to_string (padsId) + "/").size(), 0u);
    EXPECT_EQ (log.count ("Pads: Download completed successfully"), 0);
}

TEST_F (DownloadQueueTest, CancelWithRemoveFilesDeletesAFirstDownloadOnly)
{
    struct Case
    {
        int status;
        bool deletes;
    };
    // The remove flag is true in both rounds, but only a first download may lose its files. For an
    // update the product's folder holds the installed version, which must survive the cancel.
    for (const auto& c : { Case { product::Instance::download, true }, Case { product::Instance::update, false } })
    {
        SCOPED_TRACE (c.status);
        manager->getProduct (leadsId).status = c.status;
        manager->queueDownload (leadsId, false);
        ASSERT_EQ (manager->getQueueSize(), 1);
        // Waits for the running state, so the cancel meets a job at work and not one that merely
        // waits in the queue.
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return manager->getProduct (leadsId).action.load() == product::Instance::downloading; }));

        LogWatch log;
        manager->cancel (leadsId, true);
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return manager->getQueueSize() == 0 && manager->getProduct (leadsId).isIdle(); }));
        pump (100);
        EXPECT_EQ (log.count ("Deleting product: Leads", Tazu::WARN), c.deletes ? 1 : 0);
        EXPECT_EQ (log.count ("Leads: Download completed successfully"), 0);
    }

    LogWatch log;
    // An id that belongs to no product is reported once in the log and otherwise ignored.
    manager->cancel (4242, false);
    EXPECT_EQ (log.count ("Invalid product id: 4242", Tazu::ERR), 1);
}

namespace
{
/** Stands in for the running application and counts the quit requests. */
struct QuitCounter : juce::JUCEApplicationBase
{
    std::function<void()> onQuitRequest;
    int quitRequests = 0;

    const juce::String getApplicationName() override { return "test"; }
    const juce::String getApplicationVersion() override { return "0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override
    {
        // The callback runs on the first request only: the counter is 0 when tested and 1
        // afterwards. Later requests are still counted but cannot overwrite what the callback
        // recorded.
        if (quitRequests++ == 0 && onQuitRequest)
            onQuitRequest();
    }
    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}
};
} // namespace

TEST_F (DownloadQueueTest, ExitCancelsAsStopDoesBeforeItQuits)
{
    const auto listed = service->fileList (padsId);
    // A file above 1000000 bytes takes at least 2.5 seconds at the 400000 bytes per second set
    // below, which leaves time to quit in mid-transfer.
    const auto big = std::find_if (listed.begin(), listed.end(), [] (auto& f)
                                   { return f.size > 1000000; });
    ASSERT_NE (big, listed.end());

    struct Case
    {
        int status;
        bool filesStay;
    };
    for (const auto& c : { Case { product::Instance::download, false }, Case { product::Instance::update, true } })
    {
        SCOPED_TRACE (c.status);
        // A file of the product is on disk: left by the download (a first download) or
        // installed before (an update).
        const auto file = target (big->name);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText ("on disk before the quit"));

        // Its new body trickles in, so the download is under way with a partial file.
        TazuService::Fault slow;
        slow.path = big->urlPath;
        slow.body = TazuService::Fault::Body::trickle;
        slow.trickleBytesPerSecond = 400000;
        const auto fault = service->addFault (slow);
        manager->getProduct (padsId).status = c.status;
        manager->queueDownload (padsId, false);
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return partFilesLeft() > 0; },
                                          20000));

        // JUCE registers an application object as the current instance when it is constructed and
        // allows one at a time, so it lives for a single round.
        QuitCounter app;
        bool existedAtQuit = true;
        // The count cannot be -1, so the check for zero fails if the quit callback never ran.
        int partsAtQuit = -1;
        // Looks at the disk at the very moment of the quit request. Checking only afterwards would
        // not show whether the clean-up was finished before the quit.
        app.onQuitRequest = [&]
        {
            existedAtQuit = file.existsAsFile();
            partsAtQuit = partFilesLeft();
        };
        // The queue is empty when this returns, but the quit request arrives later through the
        // message loop, once the running job has stopped, hence the wait below.
        manager->cancelAllAndQuit();
        EXPECT_EQ (manager->getQueueSize(), 0) << "the queue empties at once";
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return app.quitRequests == 1; },
                                          15000));
        EXPECT_EQ (existedAtQuit, c.filesStay);
        EXPECT_EQ (partsAtQuit, 0);
        if (c.filesStay)
        {
            // The partial download went to a file of its own, so the installed one keeps its old
            // content.
            EXPECT_EQ (fileText (file), "on disk before the quit");
        }
        // The next round needs the service without this fault and an empty library; a second
        // trickle or a leftover file would blur its result.
        service->removeFault (fault);
        library.deleteRecursively();
        library.createDirectory();
    }
}

TEST_F (DownloadQueueTest, ProgressAndTotalsCountTheFilesOfThisPass)
{
    // This test runs a download to its end, so the slow file-list answers from SetUp are taken
    // away.
    service->clearFaults();
    LogWatch log;
    ASSERT_TRUE (downloadAndWait (padsId));
    // The batch ends (on a later message than the download's own end): the next pass
    // starts afresh.
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getDownloadTotals().files == 0; }))
        << "the totals still count " << manager->getDownloadTotals().files << " files";
    // The progress of the single product stays readable after the batch totals have gone back to
    // zero.
    EXPECT_EQ (manager->getProgress (padsId).completion.load(), 1.0);
    EXPECT_EQ (manager->getProgress (padsId).downloadedBytes.load(), (juce::int64) service->totalLength (padsId));
    EXPECT_GE (recorder.count ("progress:" + juce::String (padsId)), 1);
}

TEST_F (DownloadQueueTest, QueuedInstallersAndTheBatchTotalsAreSeenWhileQueued)
{
    // Both lists are parsed before queueing, so the totals can be read while the service still
    // holds back its answers.
    ASSERT_NE (manager->parseFileList (pluginId, R"({"files":[{"NAME":"$tmp$/Welko Setup.exe","SIZE":1000,"CRC32C":7}],
                                                   "total_length":1000})"),
               nullptr);
    ASSERT_NE (manager->parseFileList (leadsId, R"({"files":[{"NAME":"$welko$/Leads/Lead.wks","SIZE":7000,"CRC32C":9}],
                                                  "total_length":7000})"),
               nullptr);

    manager->queueDownload (leadsId, false);
    EXPECT_FALSE (manager->hasQueuedInstaller());
    manager->queueDownload (pluginId, false);
    EXPECT_TRUE (manager->hasQueuedInstaller());
    EXPECT_FALSE (manager->isInstallerRunning());

    // One file of 1000 bytes and one of 7000 add up to two files and 8000 bytes, none of them
    // completed yet.
    const auto totals = manager->getDownloadTotals();
    EXPECT_EQ (totals.files, 2);
    EXPECT_EQ (totals.totalBytes, 8000);
    EXPECT_EQ (totals.completedFiles, 0);
}

TEST_F (DownloadQueueTest, ACachedListReadAfterADownloadWasQueuedLeavesTheDownloadsList)
{
    // A re-read of the cache queued earlier may run only once the download is queued: the
    // download job reads the fresh list itself, and a second list object would keep its
    // checks and its transfers apart.
    for (const auto id : { padsId, leadsId })
    {
        const auto cache = ProductManager::getCachedFileList (id);
        ASSERT_TRUE (cache.getParentDirectory().createDirectory());
        ASSERT_TRUE (cache.replaceWithText (R"({"files": [{"NAME": "$welko$/Old/Old.wks", "SIZE": 3, "CRC32C": 1}], "total_length": 3})"));
    }

    manager->queueDownload (padsId, false);
    ASSERT_GE (manager->getQueuePosition (padsId), 0);

    struct Case
    {
        int id;
        bool replaced;
    };
    // Both caches hold the same old list; the only difference is that Pads is queued and Leads is
    // not. The job must therefore leave Pads alone and replace the list of Leads.
    for (const auto& c : { Case { padsId, false }, Case { leadsId, true } })
    {
        SCOPED_TRACE (c.id);
        const auto& product = manager->getProduct (c.id);
        const auto before = manager->getFileList (product);
        ProductManager::UpdateFileListJob job (*manager, c.id, ProductManager::getCachedFileList (c.id));
        // Called directly on the test's own thread, so its effect is there when it returns and no
        // waiting is needed.
        job.runJob();
        const auto after = manager->getFileList (product);
        // Compares the list objects themselves, not their contents: a queued download must keep
        // the very object it started with.
        EXPECT_EQ (after != before, c.replaced);
        EXPECT_EQ (after->files.size() == 1 && after->files[0].name == "$welko$/Old/Old.wks", c.replaced);
    }
}
