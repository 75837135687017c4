/*
 * Runs Metadata against a test service and checks what reaches the network, the disk and the
 * product manager. A details request goes from Metadata to the service, and its reply is written
 * to the product's cache file and parsed into the manager, where a status check follows. Logos
 * take a similar path to an image cache, with a callback at the end. The tests watch this through
 * the service's request list, the recorder's "filelist:" events and the manager's count of pending
 * tasks. Replies are handled on request threads and applied under the message-manager lock, so a
 * test must pump messages before it looks at results.
 */
#include "ServiceFixture.h"

#include <FamilySettings.h>
#include <Metadata.h>
#include <ProductLog.h>

#include <FileWrites.h>
#include <TestSystem.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace
{
// Metadata is built on the base fixture's manager and login, so it is created after the base
// set-up and released before the base tear-down.
class MetadataTest : public ServiceJobsTest
{
protected:
    void SetUp() override
    {
        ServiceJobsTest::SetUp();
        // A fatal failure in the base set-up only returns from that function. Without this check
        // the next line would go on to dereference manager and login.
        ASSERT_FALSE (HasFatalFailure());
        metadata = std::make_unique<Metadata> (*manager, *login);
        // Drops whatever the set-up requested, so the request counts in the tests start from zero.
        service->clearRequests();
    }

    void TearDown() override
    {
        // Goes first, so that no request is still using the manager or login when the base class
        // tears down.
        metadata.reset();
        ServiceJobsTest::TearDown();
    }

    // For id 1103 this gives "/products/list/windows/1103.json". Faults are set on the same path
    // that requests are counted by.
    std::string detailsPath (int id) const { return "/products/list/windows/" + std::to_string (id) + ".json"; }
    size_t detailsRequests (int id) { return service->requestsTo (detailsPath (id)).size(); }

    /** The threads started since `before` (none where threads cannot be seen). */
    static std::vector<int> threadsSince (const std::vector<int>& before)
    {
        // The ids are read anew on each call, so a thread that has ended drops out again. An empty
        // result can therefore also mean that the started threads are gone.
        std::vector<int> started;
        for (const auto id : TazuTest::threadIds())
            if (std::find (before.begin(), before.end(), id) == before.end())
                started.push_back (id);
        return started;
    }

    /** Whether the service has given its reply to the last details request of the product. */
    bool replyGiven (int id)
    {
        // A request is listed as soon as the service receives it, with status 0 until the reply is
        // given. Only the latest request counts here.
        const auto requests = service->requestsTo (detailsPath (id));
        return ! requests.empty() && requests.back().status != 0;
    }

    /** Asks for the details and waits until the file list of the reply has arrived. */
    bool fetchDetails (int id)
    {
        // Counted before asking, so an event from an earlier fetch cannot end the wait.
        const auto lists = recorder.count ("filelist:" + juce::String (id));
        metadata->requestProductJson (id);
        // The event alone is not enough: the status check that follows the file list is still a
        // pending task, and callers expect it to be over.
        return TazuTest::pumpUntil ([&]
                                    { return recorder.count ("filelist:" + juce::String (id)) > lists
                                             && manager->getPendingTasks() == 0; });
    }

    // Held by pointer so that a test can replace it, as a new session would, or destroy it while a
    // request is running.
    std::unique_ptr<Metadata> metadata;
};
} // namespace

TEST_F (MetadataTest, AStaleCacheMakesOneRequestWithTheCookieAndWritesTheFile)
{
    const auto cache = ProductManager::getCachedFileList (padsId);
    cache.getParentDirectory().createDirectory();
    // This revision differs from the product's lastModification, which is what makes the cache
    // stale.
    cache.replaceWithText (R"({"last_modification": "an older revision", "files": []})");

    ASSERT_TRUE (fetchDetails (padsId));

    const auto requests = service->requestsTo (detailsPath (padsId));
    ASSERT_EQ (requests.size(), 1u);
    // Asserted, because the next line dereferences the result of find.
    ASSERT_EQ (requests[0].headers.count ("cookie"), 1u);
    EXPECT_TRUE (juce::String (requests[0].headers.find ("cookie")->second).contains ("tazu_session="));
    EXPECT_EQ (requests[0].status, 200);

    // The file now holds the product's current revision, so the reply has replaced the stale text.
    EXPECT_EQ (Metadata::readCachedLastModification (cache), manager->getProduct (padsId).info.lastModification);
    // The file check above covers the disk only; the 13 files show that the reply was parsed into
    // the manager too.
    const auto list = manager->getFileList (manager->getProduct (padsId));
    EXPECT_EQ (list->files.size(), 13u);
}

TEST_F (MetadataTest, ACurrentCacheMakesNoRequestAndIsReadAtOnce)
{
    ASSERT_TRUE (fetchDetails (padsId)); // writes the current details
    ASSERT_EQ (detailsRequests (padsId), 1u);

    // A fresh session of the same run: nothing to fetch, the cached list is read again.
    metadata = std::make_unique<Metadata> (*manager, *login);
    // Empties the list in memory while the cache file stays as it is. The 13 files expected at the
    // end can then only come from reading the cache again.
    manager->parseFileList (padsId, R"({"urls":{},"files":[],"total_length":0})");
    // Taken after the parse above, so that only what the request itself adds is measured.
    const auto tasks = manager->getPendingTasks();
    const auto lists = recorder.count ("filelist:" + juce::String (padsId));
    metadata->requestProductJson (padsId);
    EXPECT_EQ (manager->getPendingTasks(), tasks + 1) << "the status check of the cached list, no request";
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return recorder.count ("filelist:" + juce::String (padsId)) > lists
                                               && manager->getPendingTasks() == tasks; }));
    ASSERT_TRUE (fetchDetails (bassId)); // asked for later: a request for Pads came before it
    EXPECT_EQ (detailsRequests (padsId), 1u);
    EXPECT_EQ (manager->getFileList (manager->getProduct (padsId))->files.size(), 13u);
}

TEST_F (MetadataTest, AskingTwiceMakesOneRequestUntilClearRequested)
{
    // The two calls follow each other with no pumping between them, so the second must be dropped
    // because the product was already asked for, not because its cache became current.
    metadata->requestProductJson (bassId);
    metadata->requestProductJson (bassId);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getPendingTasks() == 0 && detailsRequests (bassId) == 1; }));
    ASSERT_TRUE (fetchDetails (padsId)); // asked for later: a second request came before it
    EXPECT_EQ (detailsRequests (bassId), 1u);

    // Cleared, the current cache answers without a request.
    metadata->clearRequested();
    // The first reply has left a current cache file, so forgetting that Bass was asked for still
    // leaves its count at 1.
    metadata->requestProductJson (bassId);
    ASSERT_TRUE (fetchDetails (leadsId));
    EXPECT_EQ (detailsRequests (bassId), 1u);
}

TEST_F (MetadataTest, AllDetailsAreAskedForOncePerPrimaryProduct)
{
    // One product changed on the server since it was verified: it goes first, and once.
    manager->getProduct (bassId).verifiedAgainst = "an older revision";
    // Each primary product may need its own request, hence the longer limit on the wait below.
    metadata->requestAllProductJson();
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getPendingTasks() == 0; },
                                      30000));
    int primaries = 0;
    for (const auto id : manager->getProductIds())
    {
        SCOPED_TRACE (id);
        const auto primary = manager->isPrimaryProduct (id);
        primaries += primary ? 1 : 0;
        // Products that are not primary must cause neither a request nor a cache file of their
        // own.
        EXPECT_EQ (detailsRequests (id), primary ? 1u : 0u);
        EXPECT_EQ (ProductManager::getCachedFileList (id).existsAsFile(), primary);
    }
    // Guards against a table with one primary product or none, where the loop would prove little.
    EXPECT_GT (primaries, 1);
}

// The currency test scans the text; a file without the key or with an empty value is
// never current and makes the request go out, raising the pending tasks by one.
TEST_F (MetadataTest, TheStartUpTasksEndAfterTheStatusCheckOfFetchedDetails)
{
    // What waits for the start-up tasks (here the automatic updates; the unattended batch
    // alike) must see the status the check after the details gives: one of Pads' files is
    // there, so the check finds it outdated, and only the check can tell.
    for (const auto* family : { "welko", "twin" })
        FamilySettings::setDeepVerified (family);
    // Switched on before the details are asked for, so the update is already waiting when the
    // start-up tasks end.
    manager->setAutoUpdate (true);
    const auto listed = service->fileList (padsId);
    ASSERT_FALSE (listed.empty());
    const auto present = target (listed[0].name);
    ASSERT_TRUE (present.getParentDirectory().createDirectory());
    // Writes the content the service has for the first listed file. With that one file there and
    // the rest missing, the check has to arrive at "update".
    const auto bytes = body (padsId, listed[0].name);
    ASSERT_TRUE (present.replaceWithData (bytes.data(), bytes.size()));
    // Still unknown here, so the status seen at the end must come from the check after the
    // details.
    ASSERT_EQ (manager->getProduct (padsId).status.load(), product::Instance::unknown);

    // Starts watching before the request, so the log line cannot be missed.
    LogWatch log;
    metadata->requestProductJson (padsId);
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return log.contains ("Auto updating: Pads"); }))
        << "status " << manager->getProduct (padsId).status.load() << ", pending tasks " << manager->getPendingTasks();
    EXPECT_EQ (manager->getProduct (padsId).status.load(), product::Instance::update);
    EXPECT_EQ (manager->getPendingTasks(), 0);
    // The automatic update has begun by now. It is cancelled and waited for, so that no work on
    // Pads runs on into the tear-down.
    manager->cancelAll (false);
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getQueueSize() == 0 && manager->getProduct (padsId).isIdle(); }));
}

// requestJson returns true when the cache is current and false when it sends a request. Unlike
// requestProductJson it does not remember what was asked for, so one product can serve for all the
// rows.
TEST_F (MetadataTest, CacheCurrencyByTextScan)
{
    const auto& product = manager->getProduct (leadsId);
    const auto current = juce::String (product.info.lastModification);
    struct Case
    {
        const char* label;
        juce::String content;
        bool current;
    };
    // The value counts with or without a space after the colon. The key must match in case, and a
    // value without its closing quote is not accepted even though the revision itself is complete.
    const Case cases[] = {
        { "current", "{\"PRODUCT_ID\": 1103, \"last_modification\": \"" + current + "\"}", true },
        { "compact", "{\"last_modification\":\"" + current + "\",\"files\":[]}", true },
        { "other value", "{\"last_modification\": \"rev-0\"}", false },
        { "empty value", "{\"last_modification\": \"\"}", false },
        { "no key", "{\"LAST_MODIFICATION\": \"" + current + "\"}", false },
        { "cut off", "{\"last_modification\": \"" + current, false },
        { "empty file", "", false },
    };

    const auto cache = ProductManager::getCachedFileList (leadsId);
    cache.getParentDirectory().createDirectory();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        cache.replaceWithText (c.content);
        // Read anew for each row, because the requests of earlier rows may still be pending.
        const auto tasks = manager->getPendingTasks();
        EXPECT_EQ (metadata->requestJson (product), c.current);
        EXPECT_EQ (manager->getPendingTasks(), tasks + (c.current ? 0 : 1));
    }
    cache.deleteFile();
    // A missing file counts as not current, just like an empty one.
    EXPECT_FALSE (metadata->requestJson (product));
}

TEST_F (MetadataTest, AFailedDetailsRequestIsLoggedAndFinishesItsTask)
{
    TazuService::Fault fault;
    fault.path = detailsPath (padsId);
    fault.status = 500;
    service->addFault (fault);

    LogWatch log;
    metadata->requestProductJson (padsId);
    // The task is counted as soon as the request is made, before any message is pumped, so a wait
    // for zero cannot end too early.
    EXPECT_EQ (manager->getPendingTasks(), 1);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getPendingTasks() == 0; },
                                      30000));
    EXPECT_TRUE (log.contains ("Failed to download json for: Pads", productlog::error));
    // The error reply must not be saved as if it were details.
    EXPECT_FALSE (ProductManager::getCachedFileList (padsId).exists());
}

TEST_F (MetadataTest, TheScanOfEveryCacheCountsAsPendingUntilItsLastProductIsChecked)
{
    // Every primary product's cache is current but one's.
    std::vector<int> primaries;
    for (const auto id : manager->getProductIds())
        if (manager->isPrimaryProduct (id))
            primaries.push_back (id);
    // The test needs one stale cache and at least one current one.
    ASSERT_GT (primaries.size(), 1u);
    const auto stale = primaries.front();
    for (const auto id : primaries)
    {
        const auto cache = ProductManager::getCachedFileList (id);
        cache.getParentDirectory().createDirectory();
        const auto revision = id == stale ? juce::String ("an older revision") : juce::String (manager->getProduct (id).info.lastModification);
        // The raw strings hold the quotes around the revision, giving {"last_modification":
        // "<revision>", "urls":{}, ...}. The file list is empty but valid, so a current cache can
        // be parsed without a request.
        ASSERT_TRUE (cache.replaceWithText (R"({"last_modification": ")" + revision + R"(", "urls":{}, "files": [], "total_length": 0})"));
    }

    // The second row destroys Metadata right after the scan was started. The tasks it had counted
    // must still be given back, or whatever waits for them would never run.
    struct Case
    {
        const char* what;
        bool keepMetadata;
    };
    for (const auto& c : { Case { "applied", true }, Case { "dropped mid-scan", false } })
    {
        SCOPED_TRACE (c.what);
        // A new instance has asked for nothing yet, so the second round scans all products again.
        metadata = std::make_unique<Metadata> (*manager, *login);
        service->clearRequests();
        const auto tasks = manager->getPendingTasks();
        metadata->requestAllProductJson();
        // What waits for the start-up checks (the unattended batch) sees them running.
        EXPECT_GT (manager->getPendingTasks(), tasks);
        // No message has been pumped since the request, so the results of the scan cannot have
        // been applied yet.
        if (! c.keepMetadata)
            metadata.reset();

        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return manager->getPendingTasks() == tasks; },
                                          30000));
        if (! c.keepMetadata)
            continue;
        // Once no start-up task is left, each product read from its current cache has its status.
        for (const auto id : primaries)
        {
            if (id != stale)
            {
                EXPECT_NE (manager->getProduct (id).status.load(), product::Instance::unknown) << id;
            }
        }
        for (const auto id : primaries)
        {
            SCOPED_TRACE (id);
            // Only the outdated cache costs a request, but the file list of every primary product
            // must arrive, whether from disk or from the service.
            EXPECT_EQ (detailsRequests (id), id == stale ? 1u : 0u);
            EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                              { return recorder.count ("filelist:" + juce::String (id)) > 0; }));
        }
    }
}

TEST_F (MetadataTest, DestroyedMidTransferNeitherHangsNorWrites)
{
    TazuService::Fault trickle;
    trickle.path = detailsPath (padsId);
    trickle.body = TazuService::Fault::Body::trickle;
    service->addFault (trickle);

    metadata->requestProductJson (padsId);
    // Makes sure the request has reached the service, so that Metadata is destroyed during the
    // transfer and not before it.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! service->requestsTo (detailsPath (padsId)).empty(); }));
    pump (200);
    const auto start = juce::Time::getMillisecondCounter();
    metadata.reset();
    // The destructor has to break off the slow transfer instead of waiting for its end. Both
    // counter values are unsigned, so the difference holds even if the counter wraps.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 5000u);
    // Gives a late completion the chance to run, so that the check for the file means something.
    pump (200);
    EXPECT_FALSE (ProductManager::getCachedFileList (padsId).exists());
}

// The reply arrives while the message thread is busy, so its completion waits for the
// message-manager lock; destroying Metadata then makes the wait give up instead of
// deadlocking, and nothing is applied.
TEST_F (MetadataTest, DestroyedWhileACompletionWaitsForTheLock)
{
    TazuService::Fault slow;
    slow.path = detailsPath (padsId);
    // The delay leaves time to stop pumping before the reply arrives.
    slow.delayMs = 300;
    service->addFault (slow);

    // Taken before the request, so that the request thread shows up as new.
    const auto before = TazuTest::threadIds();
    metadata->requestProductJson (padsId);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! service->requestsTo (detailsPath (padsId)).empty(); }));
    // The message thread stays busy until the reply was given and the request thread (the
    // thread started since) waits for the message-manager lock.
    const auto waitsForTheLock = [&]
    {
        const auto started = threadsSince (before);
        return replyGiven (padsId) && (before.empty() || ! started.empty())
               && std::all_of (started.begin(), started.end(), TazuTest::threadWaitsOnALock);
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    // Sleeps instead of pumping: handling messages here could let the waiting completion have the
    // lock, and the state under test would be gone.
    while (! waitsForTheLock() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    ASSERT_TRUE (waitsForTheLock()) << "the completion never waited for the lock";
    metadata.reset();
    pump (200);
    EXPECT_FALSE (ProductManager::getCachedFileList (padsId).exists());
    EXPECT_EQ (recorder.count ("filelist:" + juce::String (padsId)), 0);
}

//==============================================================================
TEST (MetadataLogoCache, NamesAndStamps)
{
    // A null name means that the link must yield no cache entry at all; the stamp is then not
    // looked at.
    struct Case
    {
        const char* link;
        const char* name; // nullptr: no logo
        juce::int64 stamp;
    };
    // In "/logos/1101_pads_1700000000.png" the directory and "1101_" are dropped, the digits after
    // the last underscore become the stamp, and "pads.png" remains. The SVG rows keep everything
    // before the stamp. Only leading digits count, so "12ab" gives 12 and "x" gives 0. Names with
    // "..", a backslash or a colon are refused, since the name becomes part of a file path.
    const Case cases[] = {
        { "/logos/1101_pads_1700000000.png", "pads.png", 1700000000 },
        { "https://cdn.example/a/b/7_big_logo_1234.webp", "big_logo.webp", 1234 },
        { "/logos/1101_pads-wordmark_99.svg", "1101_pads-wordmark.svg", 99 },
        { "name_1500.SVG", "name.SVG", 1500 },
        { "/logos/nounderscore.png", nullptr, 0 },
        { "/logos/1_pads_12ab.png", "pads.png", 12 },
        { "/logos/1_pads_x.png", "pads.png", 0 },
        { "/logos/1_.._5.png", nullptr, 0 },
        { "/logos/1_a\\..\\b_5.png", nullptr, 0 },
        { "/logos/1_c:x_5.png", nullptr, 0 },
        { "/logos/1_..x_5.png", nullptr, 0 },
        { "/logos/1_._5", nullptr, 0 },
        { "/logos/", nullptr, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.link);
        const auto cache = Metadata::getLogoCache (c.link);
        if (c.name == nullptr)
        {
            // The streamed name is only evaluated when the expectation fails, and then the
            // optional does hold a value.
            EXPECT_FALSE (cache.has_value()) << cache->name;
            continue;
        }
        ASSERT_TRUE (cache.has_value());
        EXPECT_EQ (cache->name, juce::String (c.name));
        EXPECT_EQ (cache->stamp, c.stamp);
        EXPECT_EQ (cache->file().getParentDirectory().getFileName(), "images");
    }
}

TEST_F (MetadataTest, LogosAreFetchedOnceTheCacheIsOlderThanTheStamp)
{
    const auto logo = manager->getProduct (padsId).info.logo;
    ASSERT_EQ (logo.rfind ("/logos/", 0), 0u) << logo; // relative: fetched from the service
    const auto cache = Metadata::getLogoCache (logo);
    ASSERT_TRUE (cache.has_value());

    int done = 0;
    bool doneOnMessageThreadLock = false;
    auto onDone = [&]
    {
        ++done;
        doneOnMessageThreadLock = juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager();
    };
    // Cuts the link before its stamp, so "/logos/1101_pads_17.png" would become
    // "/logos/1101_pads". This relies on requestsTo accepting a partial path.
    auto logoRequests = [&]
    { return service->requestsTo (juce::String (logo).upToLastOccurrenceOf ("_", false, false).toStdString()).size(); };

    metadata->requestIcon (logo, onDone);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return done == 1; }));
    EXPECT_TRUE (doneOnMessageThreadLock);
    EXPECT_EQ (logoRequests(), 1u);
    juce::MemoryBlock image;
    ASSERT_TRUE (cache->file().loadFileAsData (image));
    EXPECT_GT (image.getSize(), 8u);
    // Bytes 1 to 3 of the PNG signature spell "PNG"; the size check above comes first so that they
    // exist.
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (image.getData()) + 1, 3), "PNG");
    const auto fetched = service->requestsTo (logo);
    ASSERT_EQ (fetched.size(), 1u);
    ASSERT_EQ (fetched[0].headers.count ("user-agent"), 1u);
    EXPECT_EQ (fetched[0].headers.find ("user-agent")->second, "dorvo/3.1.8");

    struct Case
    {
        juce::int64 fileSeconds;
        size_t requestsAfter;
    };
    // Equal to the stamp: current. One second older: fetched again.
    const Case cases[] = { { cache->stamp, 1 }, { cache->stamp - 1, 2 } };
    // The rows build on each other: the total stays at 1 after the first and rises to 2 after the
    // second.
    for (const auto& c : cases)
    {
        // The stamp is in seconds and juce::Time takes milliseconds, hence the factor of 1000.
        ASSERT_TRUE (cache->file().setLastModificationTime (juce::Time (c.fileSeconds * 1000)));
        metadata->requestIcon (logo, onDone);
        // In the first row the condition holds at once, so the wait proves nothing there. The pump
        // that follows is what would reveal an unwanted request.
        TazuTest::pumpUntil ([&]
                             { return logoRequests() == c.requestsAfter; },
                             5000);
        pump (200);
        EXPECT_EQ (logoRequests(), c.requestsAfter);
    }
}

TEST_F (MetadataTest, UnsafeLogoNamesAreNeverRequested)
{
    int done = 0;
    // The second name has a very high stamp, so a cache file could not pass as newer and hide a
    // request.
    for (const auto* logo : { "/logos/1_.._1.png", "/logos/1_a\\b_9999999999.png", "/logos/x.png", "" })
        metadata->requestIcon (logo, [&]
                               { ++done; });
    // A safe logo asked for later is fetched and done after any of them would have been.
    const auto safe = manager->getProduct (padsId).info.logo;
    bool safeDone = false;
    metadata->requestIcon (safe, [&]
                           { safeDone = true; });
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return safeDone; }));
    const auto logos = service->requestsTo ("/logos/");
    ASSERT_EQ (logos.size(), 1u);
    EXPECT_EQ (logos[0].path, safe);
    // A refused link does not call its callback either, so a caller must not count on being told.
    EXPECT_EQ (done, 0);
}

// The request threads write replies without holding the message-manager lock, so a slow
// disk never stalls the message thread; the callbacks still run under the lock, after the
// write, and a failed write is logged and still completes its request.
TEST_F (MetadataTest, RepliesAreWrittenOutsideTheMessageManagerLock)
{
    const auto logo = manager->getProduct (padsId).info.logo;
    const auto logoFile = Metadata::getLogoCache (logo)->file();
    const auto details = ProductManager::getCachedFileList (padsId);

    struct Write
    {
        juce::File target;
        bool underLock;
    };
    // The file writer runs on the request threads while the test thread reads the list.
    std::mutex writesMutex;
    std::vector<Write> writes;
    // Takes the mutex itself, so it must not be called with writesMutex held: std::mutex is not
    // recursive.
    auto writesTo = [&] (const juce::File& target)
    {
        const std::lock_guard<std::mutex> guard (writesMutex);
        return std::count_if (writes.begin(), writes.end(), [&] (const Write& w)
                              { return w.target == target; });
    };

    struct Case
    {
        const char* label;
        bool writeSucceeds;
    };
    for (const auto& c : { Case { "written", true }, Case { "write fails", false } })
    {
        SCOPED_TRACE (c.label);
        {
            const std::lock_guard<std::mutex> guard (writesMutex);
            writes.clear();
        }
        // Without the files both replies have to be fetched and written again, and a file found
        // later belongs to this round.
        logoFile.deleteFile();
        details.deleteFile();
        metadata = std::make_unique<Metadata> (*manager, *login);
        // Notes the target and the lock state, then lets go of the mutex before touching the disk.
        // In the failing row it returns false without writing anything.
        metadata->setFileWriter ([&, ok = c.writeSucceeds] (const juce::File& target, const void* data, size_t size)
                                 {
                                     {
                                         const std::lock_guard<std::mutex> guard (writesMutex);
                                         writes.push_back ({ target, juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager() });
                                     }
                                     return ok && Tazu::writeDataInPlace (target, data, size); });

        LogWatch log;
        int done = 0;
        bool doneUnderLock = false;
        long logoWritesBeforeDone = 0;
        metadata->requestIcon (logo, [&]
                               {
                                   ++done;
                                   doneUnderLock = juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager();
                                   // Counted inside the callback, so a value of 1 proves that the
                                   // write came before it.
                                   logoWritesBeforeDone = writesTo (logoFile); });
        metadata->requestProductJson (padsId);
        // Of the two requests only the details one counts as a pending task, which is why the wait
        // below also checks the logo's callback.
        ASSERT_EQ (manager->getPendingTasks(), 1);
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return done == 1 && manager->getPendingTasks() == 0; },
                                          30000));

        EXPECT_TRUE (doneUnderLock);
        EXPECT_EQ (logoWritesBeforeDone, 1);
        EXPECT_EQ (writesTo (details), 1);
        {
            const std::lock_guard<std::mutex> guard (writesMutex);
            for (const auto& w : writes)
                EXPECT_FALSE (w.underLock) << w.target.getFullPathName();
        }

        EXPECT_EQ (details.existsAsFile(), c.writeSucceeds);
        EXPECT_EQ (logoFile.existsAsFile(), c.writeSucceeds);
        // A failed write must be reported exactly once for each file, and a successful one not at
        // all.
        for (const auto& target : { details, logoFile })
            EXPECT_EQ (log.count ("Write failed: " + target.getFullPathName(), productlog::error), c.writeSucceeds ? 0 : 1);
        if (c.writeSucceeds)
        {
            EXPECT_EQ (Metadata::readCachedLastModification (details), manager->getProduct (padsId).info.lastModification);
        }
    }
}

// A details reply for a product that left the table meanwhile is neither written nor applied.
TEST_F (MetadataTest, AReplyForAProductThatLeftTheTableIsDropped)
{
    // Atomic because the writer is called from a request thread.
    std::atomic<int> writes { 0 };
    metadata->setFileWriter ([&] (const juce::File& target, const void* data, size_t size)
                             {
                                 ++writes;
                                 return Tazu::writeDataInPlace (target, data, size); });
    TazuService::Fault slow;
    slow.path = detailsPath (padsId);
    // Holds the reply back long enough for the table to be reset while the request is on its way.
    slow.delayMs = 300;
    service->addFault (slow);

    const auto before = TazuTest::threadIds();
    metadata->requestProductJson (padsId);
    pump (30); // starts the request thread
    manager->reset();
    ASSERT_FALSE (manager->hasProduct (padsId));
    // Waiting for the thread to end as well ensures that a write, if there were one, would already
    // have been counted.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return replyGiven (padsId) && threadsSince (before).empty(); }))
        << "the request thread did not end";
    // Runs what the request thread may have posted before it ended, so that a late file list would
    // still be recorded.
    ASSERT_TRUE (TazuTest::pumpPosted());
    EXPECT_EQ (writes.load(), 0);
    EXPECT_FALSE (ProductManager::getCachedFileList (padsId).exists());
    EXPECT_EQ (recorder.count ("filelist:" + juce::String (padsId)), 0);
}
