/*
 * Exercises the manager's product table: what a catalogue reply builds, what the remembered state
 * adds to it, and how status, file lists, the verify queue, filters and sizes answer afterwards. A
 * typical test puts a state file or settings in place, restarts the manager, passes a catalogue as
 * text to handleCatalogueReply and reads the entries back by id. Work that comes from other
 * threads is delivered on the message thread, so tests pump it before they look at the results.
 * recorder.events holds the listener calls in order and is cleared after the set-up where a test
 * compares the exact sequence.
 */
#include "ManagerFixture.h"

#include <ProductFolders.h>

#include <thread>

namespace
{
/** A catalogue of one family "Welko" (key "welko") with the given product objects. */
juce::String welkoCatalogue (const juce::String& mainProducts, const juce::String& expProducts = {})
{
    // The arguments are pasted between the brackets as they are, so several products are passed as
    // objects separated by commas, without brackets of their own. An empty argument leaves a valid
    // empty array.
    return R"({"families":["welko"],"familyNames":{"welko":"Welko"},"categories":{"welko":["main","exp"]},
               "data":{"welko":{"main":[)"
           + mainProducts + R"(],"exp":[)" + expProducts + "]}}}";
}

// Callers run this inside restartManager, because the outgoing manager writes its own state file
// and would replace one written earlier. The function has to return void for ASSERT_TRUE; a
// failure there leaves this helper but not the calling test.
void writeState (const juce::String& json)
{
    auto file = ProductManager::getStateFile();
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (json));
}
} // namespace

using Status = product::Instance::Status;

// Unknown ids share one entry, which is why the two addresses are compared. A caller thus gets a
// usable idle product with an empty file list instead of a null to check for.
TEST_F (ManagerTest, UnknownIdGivesTheSameEmptyEntryAndLogs)
{
    LogWatch log;
    auto& a = manager->getProduct (12345);
    auto& b = manager->getProduct (12345);
    EXPECT_EQ (&a, &b);
    EXPECT_EQ (a.status.load(), Status::unknown);
    EXPECT_TRUE (a.isIdle());
    EXPECT_TRUE (manager->getFileList (a)->files.empty());
    // Two lookups give two lines, so the message is not held back after the first time. The count
    // is taken before the three questions by id below and says nothing about them.
    EXPECT_EQ (log.count ("Unknown product id: 12345", Tazu::ERR), 2);
    EXPECT_FALSE (manager->hasProduct (12345));
    EXPECT_FALSE (manager->canUninstall (12345));
    EXPECT_FALSE (manager->isPrimaryProduct (12345));
}

TEST_F (ManagerTest, ARememberedCompletionIsAFractionOrNothing)
{
    // Numbers are kept within 0 to 1. The text "5e4294967297" was read by JUCE, which
    // gathers the exponent in an int (undefined; it read as 50 here, shown as 1).
    const auto presetFolder = temp / "presets";
    // The folder must exist: a remembered folder that has gone resets the product to download with
    // 0.0, and the completions under test would be lost.
    presetFolder.createDirectory();
    // JSON::toString adds the quotes and escapes the path, so backslashes in a Windows path do not
    // break the state file it is pasted into.
    const auto folder = juce::JSON::toString (presetFolder.getFullPathName());
    restartManager ([&]
                    { writeState (R"([
        {"id": 1, "status": 4, "completion": 1e300, "verifiedAgainst": "s1", "presetFolder": )"
                                  + folder + R"(},
        {"id": 2, "status": 4, "completion": -3, "verifiedAgainst": "s2", "presetFolder": )"
                                  + folder + R"(},
        {"id": 3, "status": 4, "completion": "5e4294967297", "verifiedAgainst": "s3", "presetFolder": )"
                                  + folder + R"(},
        {"id": 4, "status": 4, "completion": 0.25, "verifiedAgainst": "s4", "presetFolder": )"
                                  + folder + R"(}
    ])"); });
    // The stamps s1 to s4 equal the remembered verifiedAgainst values, so no product changes its
    // status because of a newer server version. Product 9 has no remembered entry and is not
    // checked.
    manager->handleCatalogueReply (welkoCatalogue (
        R"({"PRODUCT_ID":9,"FAMILY":"welko","CATEGORY":"main"})",
        R"({"PRODUCT_ID":1,"FAMILY":"welko","CATEGORY":"exp","LAST_MODIFICATION":"s1"},
           {"PRODUCT_ID":2,"FAMILY":"welko","CATEGORY":"exp","LAST_MODIFICATION":"s2"},
           {"PRODUCT_ID":3,"FAMILY":"welko","CATEGORY":"exp","LAST_MODIFICATION":"s3"},
           {"PRODUCT_ID":4,"FAMILY":"welko","CATEGORY":"exp","LAST_MODIFICATION":"s4"})"));

    // Products 2 and 3 reach 0.0 by different rules: -3 is raised to the lower bound, while a
    // completion given as text does not count as a number at all. 0.25 shows that a value within
    // the range passes unchanged.
    const std::pair<int, double> expected[] = { { 1, 1.0 }, { 2, 0.0 }, { 3, 0.0 }, { 4, 0.25 } };
    for (const auto& [id, completion] : expected)
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (manager->getProduct (id).status.load(), Status::update);
        EXPECT_DOUBLE_EQ (manager->getProduct (id).progress.completion.load(), completion);
    }
}

TEST_F (ManagerTest, RememberedStateIsRestoredByTheRules)
{
    const auto presetFolder = temp / "presets";
    presetFolder.createDirectory();

    // One entry for each rule; the expectations further down name the rule by id. Id 6 appears
    // twice on purpose, and id 3 points to a folder that is never created.
    restartManager ([&]
                    { writeState (R"([
        {"id": 1, "status": 3, "completion": 1.0, "verifiedAgainst": "old stamp"},
        {"id": 2, "status": 3, "completion": 1.0, "verifiedAgainst": ""},
        {"id": 3, "status": 3, "completion": 0.5, "verifiedAgainst": "s3", "sampleFolder": )"
                                  + juce::JSON::toString ((temp / "gone").getFullPathName()) + R"(},
        {"id": 4, "status": 4, "completion": 0.25, "verifiedAgainst": "s4", "presetFolder": )"
                                  + juce::JSON::toString (presetFolder.getFullPathName()) + R"(},
        {"id": 5, "status": 3, "completion": 1.0, "verifiedAgainst": "s5"},
        {"id": 6, "status": 2, "completion": 0.0},
        {"id": 6, "status": 3, "completion": 0.75, "verifiedAgainst": "s6"}
    ])"); });

    // Watching starts after the restart, so the count below covers the lines written while the
    // catalogue is handled.
    LogWatch log;
    // Product 5 spells its family "WELKO" and still counts as the second main product of "welko",
    // so families are matched without regard to case. Its stamp and completion would otherwise
    // have made it installed.
    manager->handleCatalogueReply (welkoCatalogue (
        R"({"PRODUCT_ID":1,"FAMILY":"welko","CATEGORY":"main","DISPLAY_NAME":"Welko","LAST_MODIFICATION":"new stamp"},
           {"PRODUCT_ID":5,"FAMILY":"WELKO","CATEGORY":"main","LAST_MODIFICATION":"s5"})",
        R"({"PRODUCT_ID":2,"FAMILY":"welko","CATEGORY":"exp","LAST_MODIFICATION":"x"},
           {"PRODUCT_ID":3,"FAMILY":"welko","CATEGORY":"exp","LAST_MODIFICATION":"s3"},
           {"PRODUCT_ID":4,"FAMILY":"welko","CATEGORY":"exp","LAST_MODIFICATION":"s4"},
           {"PRODUCT_ID":6,"FAMILY":"welko","CATEGORY":"exp","LAST_MODIFICATION":"s6"},
           {"PRODUCT_ID":7,"FAMILY":"welko","CATEGORY":"exp"})"));

    const struct
    {
        int id;
        int status;
        double completion;
    } expected[] = {
        { 1, Status::update, 1.0 }, // verified against another stamp
        { 2, Status::installed, 1.0 }, // never verified: stays installed
        { 3, Status::download, 0.0 }, // its sample folder has gone
        { 4, Status::update, 0.25 }, // preset folder still there
        { 5, Status::unknown, 0.0 }, // second "main" of the family: not primary
        { 6, Status::installed, 0.75 }, // the later entry counts
        { 7, Status::unknown, 0.0 }, // nothing remembered
    };
    // The id is put into the trace because the loop's expectations share the same source lines,
    // and a failure would not tell which product it concerns.
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.id);
        EXPECT_EQ (manager->getProduct (e.id).status.load(), e.status);
        EXPECT_DOUBLE_EQ (manager->getProduct (e.id).progress.completion.load(), e.completion);
    }
    // Product 1 alone causes this line. The stamp of product 2 differs from the catalogue's "x" as
    // well, but an empty stamp means there is nothing to compare with.
    EXPECT_EQ (log.count ("Welko changed on the server since it was last verified", Tazu::INFO), 1);
    // Loading a catalogue leaves the remembered stamp alone. Taking over "new stamp" here would
    // make the outdated files look verified at the next start.
    EXPECT_EQ (manager->getProduct (1).verifiedAgainst, "old stamp");
    EXPECT_TRUE (manager->isPrimaryProduct (1));
    EXPECT_FALSE (manager->isPrimaryProduct (5));
    EXPECT_TRUE (manager->isPrimaryProduct (7));
    // The order is that of the catalogue: first the "main" category, then "exp", and within each
    // the order of the reply. It is not sorted by id, as 5 before 2 shows.
    EXPECT_EQ (manager->getProductIds(), (std::vector<int> { 1, 5, 2, 3, 4, 6, 7 }));
    // The one-pass list admits exactly the products the single question does.
    std::vector<int> primaries;
    for (const auto id : manager->getProductIds())
        if (manager->isPrimaryProduct (id))
            primaries.push_back (id);
    EXPECT_EQ (manager->getPrimaryProductIds(), primaries);
    // The comparison above would also pass if both ways wrongly included product 5, so its absence
    // is checked on its own.
    EXPECT_EQ (std::count (primaries.begin(), primaries.end(), 5), 0);
}

TEST_F (ManagerTest, RememberedStateOutOfRangeIsNotTrusted)
{
    // A damaged state file must not hand the views a status they have no entry for.
    restartManager ([]
                    { writeState (R"([
        {"id": 1, "status": 9, "completion": 1.0},
        {"id": 2, "status": -1, "completion": 0.5},
        {"id": 3, "status": 4, "completion": 7.5},
        {"id": 4, "status": 5, "completion": -2}
    ])"); });

    manager->handleCatalogueReply (welkoCatalogue ({}, R"({"PRODUCT_ID":1,"FAMILY":"welko","CATEGORY":"exp"},
           {"PRODUCT_ID":2,"FAMILY":"welko","CATEGORY":"exp"},
           {"PRODUCT_ID":3,"FAMILY":"welko","CATEGORY":"exp"},
           {"PRODUCT_ID":4,"FAMILY":"welko","CATEGORY":"exp"})"));

    // A status out of range discards the whole entry: products 1 and 2 lose completions of 1.0 and
    // 0.5 that were valid in themselves. With a valid status just the completion is corrected, 7.5
    // to 1.0 and -2 to 0.0.
    const struct
    {
        int id;
        int status;
        double completion;
    } expected[] = {
        { 1, Status::unknown, 0.0 },
        { 2, Status::unknown, 0.0 },
        { 3, Status::update, 1.0 },
        { 4, Status::incompatible, 0.0 },
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.id);
        EXPECT_EQ (manager->getProduct (e.id).status.load(), e.status);
        EXPECT_DOUBLE_EQ (manager->getProduct (e.id).progress.completion.load(), e.completion);
    }
}

TEST_F (ManagerTest, StateFileWithoutArrayGivesNoRememberedState)
{
    // The watch has to exist before the restart, since the warning comes while the new manager
    // starts up.
    LogWatch log;
    // Valid JSON, but an object where an array is expected. Its one entry would make product 1
    // installed if it were accepted, which the last expectation rules out.
    restartManager ([]
                    { writeState (R"({"id": 1, "status": 3})"); });
    // The fall-back is named: one WARN line with the file, nothing else.
    EXPECT_EQ (log.lines().size(), 1) << log.allText();
    EXPECT_EQ (log.countContaining (ProductManager::getStateFile().getFullPathName(), Tazu::WARN), 1) << log.allText();
    manager->handleCatalogueReply (welkoCatalogue (R"({"PRODUCT_ID":1,"FAMILY":"welko","CATEGORY":"main"})"));
    EXPECT_EQ (manager->getProduct (1).status.load(), Status::unknown);
}

TEST_F (ManagerTest, StateFileRoundTripsAcrossARestart)
{
    manager->handleCatalogueReply (welkoCatalogue (
        R"({"PRODUCT_ID":1,"FAMILY":"welko","CATEGORY":"main","LAST_MODIFICATION":"m1"})",
        R"({"PRODUCT_ID":2,"FAMILY":"welko","CATEGORY":"exp","LAST_MODIFICATION":"m2"})"));

    // Product 2's first listed .fxp exists (a later one does not count); its .wks does not.
    const auto library = juce::File (manager->getFamilyFolder ("welko"));
    // Only "Presets/A" is created. "Presets/B" and "Samples" stay missing, so the state file shows
    // which of the listed files the remembered folders were derived from.
    library.getChildFile ("Presets/A").createDirectory();
    library.getChildFile ("Presets/A/one.fxp").replaceWithText ("x");
    // The list is what links the product to its folders. "$welko$" at the start of a name stands
    // for the family folder, so the first name leads to the file written above.
    manager->parseFileList (2, R"({"files":[{"NAME":"$welko$/Presets/A/one.fxp","SIZE":1},
                                            {"NAME":"$welko$/Presets/B/two.fxp","SIZE":1},
                                            {"NAME":"$welko$/Samples/x.wks","SIZE":1}],"total_length":3})");

    // The fields are set directly, in place of a real verification. The two products differ in
    // status, completion and stamp so that mixed-up entries would show.
    manager->getProduct (1).status = Status::installed;
    manager->getProduct (1).progress.completion = 1.0;
    manager->getProduct (1).verifiedAgainst = "m1";
    manager->getProduct (2).status = Status::update;
    manager->getProduct (2).progress.completion = 0.5;
    manager->getProduct (2).verifiedAgainst = "m2";
    // The old manager writes the state file on its way out and the new one reads it, so both
    // halves of the round trip happen here.
    restartManager();

    const auto written = juce::JSON::parse (ProductManager::getStateFile());
    ASSERT_TRUE (written.isArray());
    EXPECT_EQ (written.size(), 2);
    for (const auto& entry : *written.getArray())
    {
        if ((int) entry["id"] == 2)
        {
            // The folder is taken from the first listed .fxp: its parent "Presets/A", written as a
            // full path.
            EXPECT_EQ (entry["presetFolder"].toString(), library.getChildFile ("Presets/A").getFullPathName());
            // x.wks is listed but not on disk, so the property is left out. A folder written here
            // would be found missing at the next load and would reset the product to download.
            EXPECT_FALSE (entry.hasProperty ("sampleFolder"));
        }
        else
            EXPECT_FALSE (entry.hasProperty ("presetFolder"));
    }

    // The new manager has no table until a catalogue arrives; remembered entries take effect then.
    // The stamps are the same as before, otherwise product 1 would come back as update.
    manager->handleCatalogueReply (welkoCatalogue (
        R"({"PRODUCT_ID":1,"FAMILY":"welko","CATEGORY":"main","LAST_MODIFICATION":"m1"})",
        R"({"PRODUCT_ID":2,"FAMILY":"welko","CATEGORY":"exp","LAST_MODIFICATION":"m2"})"));
    EXPECT_EQ (manager->getProduct (1).status.load(), Status::installed);
    EXPECT_DOUBLE_EQ (manager->getProduct (1).progress.completion.load(), 1.0);
    EXPECT_EQ (manager->getProduct (1).verifiedAgainst, "m1");
    EXPECT_EQ (manager->getProduct (2).status.load(), Status::update);
    EXPECT_DOUBLE_EQ (manager->getProduct (2).progress.completion.load(), 0.5);
}

TEST_F (ManagerTest, StateOfProductsMissingFromTheTableIsKept)
{
    // The first restart makes the manager read an entry for a product it never gets a catalogue
    // for.
    restartManager ([]
                    { writeState (R"([{"id": 9, "status": 3, "completion": 1.0, "verifiedAgainst": "v9"}])"); });
    // Here that manager writes its state again. If it wrote just the products in its table, which
    // is empty, the entry for 9 would be lost, for instance after a start without a connection.
    restartManager(); // no catalogue was loaded in between

    manager->handleCatalogueReply (welkoCatalogue ({}, R"({"PRODUCT_ID":9,"FAMILY":"welko","LAST_MODIFICATION":"v9"})"));
    EXPECT_EQ (manager->getProduct (9).status.load(), Status::installed);
}

// The statuses are changed step by step on the same two products, so each answer depends on the
// values left by the lines before it.
TEST_F (ManagerTest, CanUninstallFollowsStatusAndParents)
{
    manager->handleCatalogueReply (welkoCatalogue (R"({"PRODUCT_ID":1,"FAMILY":"welko","CATEGORY":"main"})",
                                                   R"({"PRODUCT_ID":2,"FAMILY":"welko","CATEGORY":"exp","DORVO_PARENTS":[1, 99]})"));
    auto& plugin = manager->getProduct (1);
    auto& expansion = manager->getProduct (2);

    // Both installed: product 1 is a parent of 2 and still needs it, so the answer is no. Once
    // product 1 is merely download the answer turns to yes, which also shows that parent 99, not
    // in the table, does not block.
    expansion.status = Status::installed;
    plugin.status = Status::installed;
    EXPECT_FALSE (manager->canUninstall (2));
    plugin.status = Status::download;
    EXPECT_TRUE (manager->canUninstall (2));
    // From here on the parent no longer blocks and the product's own status decides: incompatible
    // can be uninstalled, download has nothing to remove.
    expansion.status = Status::incompatible;
    EXPECT_TRUE (manager->canUninstall (2));
    expansion.status = Status::download;
    EXPECT_FALSE (manager->canUninstall (2));
}

TEST_F (ManagerTest, FamilySizeSumsPresentBytesIgnoringCase)
{
    manager->handleCatalogueReply (welkoCatalogue (R"({"PRODUCT_ID":1,"FAMILY":"WELKO","CATEGORY":"main"})",
                                                   R"({"PRODUCT_ID":2,"FAMILY":"welko"})"));
    // The sizes come from total_length; the lists of files are empty and nothing is added up from
    // them.
    manager->parseFileList (1, R"({"files":[],"total_length":1000})");
    manager->parseFileList (2, R"({"files":[],"total_length":300})");
    manager->getProduct (1).progress.completion = 0.5;
    manager->getProduct (2).progress.completion = 0.3333; // 99.99 bytes, truncated
    // Present bytes are total length times completion: 1000 * 0.5 = 500 and 300 * 0.3333 = 99.99,
    // cut to 99, together 599. The products spell the family "WELKO" and "welko" and the question
    // says "Welko", yet all mean one family.
    EXPECT_EQ (manager->getFamilySize ("Welko"), 500 + 99);
    // The map uses the lower-case family name as its key, so the two spellings give a single
    // entry.
    EXPECT_EQ (manager->getFamilySizes(), (std::map<juce::String, juce::int64> { { "welko", 500 + 99 } }));
}

TEST_F (ManagerTest, FamilySizesSumEachFamilyApart)
{
    // The KORA products are listed in welko's part of the reply. Their own FAMILY value decides
    // where they count, not the part they came in.
    manager->handleCatalogueReply (welkoCatalogue (R"({"PRODUCT_ID":1,"FAMILY":"Welko","CATEGORY":"main"})",
                                                   R"({"PRODUCT_ID":2,"FAMILY":"KORA"},{"PRODUCT_ID":3,"FAMILY":"kora"})"));
    manager->parseFileList (1, R"({"files":[],"total_length":1000})");
    manager->parseFileList (2, R"({"files":[],"total_length":300})");
    manager->parseFileList (3, R"({"files":[],"total_length":40})");
    manager->getProduct (1).progress.completion = 1.0;
    manager->getProduct (2).progress.completion = 0.5;
    manager->getProduct (3).progress.completion = 1.0;
    // "KORA" and "kora" fall together: 300 * 0.5 = 150 plus 40 * 1.0 = 40 gives 190. Welko keeps
    // its 1000.
    const std::map<juce::String, juce::int64> expected { { "kora", 150 + 40 }, { "welko", 1000 } };
    EXPECT_EQ (manager->getFamilySizes(), expected);
    // The sums of the one-pass map must agree with the question for a single family.
    for (const auto& [family, size] : expected)
        EXPECT_EQ (manager->getFamilySize (family), size) << family;
}

TEST_F (ManagerTest, UpdateProductFromAPoolThreadRunsOnTheMessageThread)
{
    manager->handleCatalogueReply (welkoCatalogue (R"({"PRODUCT_ID":1,"FAMILY":"welko","CATEGORY":"main"})"));
    recorder.events.clear();

    bool ranOnMessageThread = false;
    // The worker makes two calls. The one for 777 must never run its function, because there is no
    // such product to hand to it.
    std::thread worker ([&]
                        {
                            manager->updateProduct (1, [&] (product::Instance& p)
                                                    {
                                                        ranOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();
                                                        p.status = Status::installed;
                                                    });
                            manager->updateProduct (777, [] (product::Instance&) { FAIL(); }); });
    worker.join();
    // The worker has ended, yet nothing has changed: the update is waiting for the message thread,
    // which this test has not pumped so far. That is what keeps product fields from being altered
    // on a pool thread.
    EXPECT_EQ (manager->getProduct (1).status.load(), Status::unknown);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return recorder.count ("state:") > 0; }));
    // A further pump lets anything still posted run, such as a call for 777, before the events are
    // compared as a whole.
    pump();
    EXPECT_TRUE (ranOnMessageThread);
    EXPECT_EQ (manager->getProduct (1).status.load(), Status::installed);
    EXPECT_EQ (recorder.events, (std::vector<juce::String> { "state:1" }));
}

TEST_F (ManagerTest, VerifyProductRules)
{
    manager->handleCatalogueReply (welkoCatalogue (R"({"PRODUCT_ID":1,"FAMILY":"welko","CATEGORY":"main"})",
                                                   R"({"PRODUCT_ID":2,"FAMILY":"welko"})"));
    const juce::File library (manager->getFamilyFolder ("welko"));
    // The catalogue load has created the folder. Without it the verifications below would take the
    // path tested at the end and never reach the queue.
    ASSERT_TRUE (library.isDirectory());
    recorder.events.clear();

    // A busy product is never verified.
    manager->getProduct (1).action = product::Instance::downloading;
    // The queue must stay empty; a busy product is turned away, not lined up for later.
    manager->verifyProduct (1, true, false);
    EXPECT_EQ (manager->getQueueSize(), 0);
    manager->getProduct (1).action = product::Instance::none;

    // A deep verification enters the queue before its job runs; the job's end removes it.
    manager->verifyProduct (2, true, false);
    // Position 0 is the front of the queue. This is read without pumping, so the product must be
    // in the queue by the time verifyProduct returns.
    EXPECT_EQ (manager->getQueuePosition (2), 0);
    EXPECT_TRUE (manager->isQueuedForVerify (2));
    // The number in a queue event is the length of the queue, here one product, not its id.
    EXPECT_EQ (recorder.events.front(), "queue:1");
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getQueueSize() == 0; }));
    pump();
    EXPECT_TRUE (manager->getProduct (2).isIdle());
    // The product's own state is told last, after the queue has let go of it, so a listener that
    // reacts to it finds the product idle.
    EXPECT_EQ (recorder.events.back(), "state:2");

    // Without its content folder a product counts as not installed and is not verified.
    library.deleteRecursively();
    // Set to installed first, so that the fall back to download below is a visible change.
    manager->getProduct (1).status = Status::installed;
    recorder.events.clear();
    manager->verifyProduct (1, true, true);
    EXPECT_EQ (manager->getProduct (1).status.load(), Status::download);
    EXPECT_EQ (manager->getQueueSize(), 0);
    // One state event and no queue event: the product never entered the queue, not even for a
    // moment.
    EXPECT_EQ (recorder.events, (std::vector<juce::String> { "state:1" }));
}

TEST_F (ManagerTest, ParseFileListInstallsOnlyRealLists)
{
    manager->handleCatalogueReply (welkoCatalogue (R"({"PRODUCT_ID":1,"FAMILY":"welko","CATEGORY":"main"})"));
    recorder.events.clear();

    // Kept so that the later comparison can show that the same list object is still in place, not
    // just an equal one.
    const auto before = manager->getFileList (manager->getProduct (1));
    // An empty reply and a server error in JSON form both give null. Neither may replace the list
    // in use, leave the loading flag set or tell the listeners.
    EXPECT_EQ (manager->parseFileList (1, ""), nullptr);
    EXPECT_EQ (manager->parseFileList (1, R"({"error":"500 Internal Server Error"})"), nullptr);
    EXPECT_EQ (manager->getFileList (manager->getProduct (1)), before);
    EXPECT_FALSE (manager->getProduct (1).loadingFileList.load());
    EXPECT_TRUE (recorder.events.empty());

    std::shared_ptr<product::FileList> list;
    // Parsing runs on another thread here, as the call is allowed from there. The join below makes
    // it proper to read the result on this thread.
    std::thread worker ([&]
                        { list = manager->parseFileList (1, R"({"files":[{"NAME":"$welko$/a","SIZE":2}],"total_length":2})"); });
    worker.join();
    ASSERT_NE (list, nullptr);
    // Checked before any pumping: the list is in place as soon as parseFileList returns, while the
    // listeners hear of it later, on the message thread.
    EXPECT_EQ (manager->getFileList (manager->getProduct (1)), list);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return recorder.count ("filelist:1") == 1; }));
    EXPECT_TRUE (recorder.allOnMessageThread);
}

TEST_F (ManagerTest, UpdateFileListReadsTheCacheUnlessADownloadIsQueued)
{
    manager->handleCatalogueReply (welkoCatalogue (R"({"PRODUCT_ID":1,"FAMILY":"welko","CATEGORY":"main"})"));
    auto cache = ProductManager::getCachedFileList (1);
    cache.getParentDirectory().createDirectory();
    // The cache is the file for this product id, holding the same JSON a server reply would. Its
    // total of 2 is what the wait below looks for.
    cache.replaceWithText (R"({"files":[{"NAME":"$welko$/a","SIZE":2}],"total_length":2})");

    // The list is not expected at once; the test pumps until the new total can be seen.
    manager->updateFileList (manager->getProduct (1));
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getFileList (manager->getProduct (1))->totalLength == 2; }));

    // A product queued only for verification still has its cache read.
    cache.replaceWithText (R"({"files":[],"total_length":5})");
    manager->verifyProduct (1, true, false);
    manager->updateFileList (manager->getProduct (1));
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getFileList (manager->getProduct (1))->totalLength == 5; }));
}

TEST_F (ManagerTest, ApplyFilterTable)
{
    // The table compares against the present day, so the dates are made relative to it. The
    // distances of 5, 31.5 and 40 days keep clear of the 30-day limit.
    const auto today = juce::Time::getCurrentTime();
    // Takes fractions of a day. 31.5 days ago falls on the calendar day 31 or 32 days back,
    // depending on the hour, and both are past the limit.
    auto daysAgo = [&] (double days)
    {
        return (today - juce::RelativeTime::days (days)).formatted ("%Y-%m-%d");
    };

    manager->handleCatalogueReply (welkoCatalogue (
        R"({"PRODUCT_ID":1,"FAMILY":"welko","CATEGORY":"main","DISPLAY_NAME":"Welko_Deep_Pads","PAYMENT_DATE":")"
            + daysAgo (5) + R"("})",
        R"({"PRODUCT_ID":2,"FAMILY":"welko","DISPLAY_NAME":"Bass","FREE":true,"PAYMENT_DATE":")" + daysAgo (40) + R"("},
           {"PRODUCT_ID":3,"FAMILY":"welko","DISPLAY_NAME":"Keys"},
           {"PRODUCT_ID":4,"FAMILY":"welko","DISPLAY_NAME":"Lead","PAYMENT_DATE":")"
            + daysAgo (31.5) + R"("},
           {"PRODUCT_ID":5,"FAMILY":"welko","DISPLAY_NAME":"Pluck"})"));

    // Five products with five statuses, so a filter that mixes up two of them gives a wrong list.
    // Installed and update count as installed (code 1), the other three as not installed (code 2).
    manager->getProduct (1).status = Status::installed;
    manager->getProduct (2).status = Status::update;
    manager->getProduct (3).status = Status::notAvailable;
    manager->getProduct (4).status = Status::incompatible;
    manager->getProduct (5).status = Status::download;
    // A queued product counts as busy but one being uninstalled does not, so code 4 shows product
    // 5 and leaves out product 4.
    manager->getProduct (5).action = product::Instance::queued;
    manager->getProduct (4).action = product::Instance::uninstalling;

    // A product is visible if both the search text and the filter code admit it. Code 9 is not a
    // known filter and hides everything instead of showing everything.
    const struct
    {
        const char* search;
        int filter;
        std::vector<int> visible;
    } cases[] = {
        { "", 0, { 1, 2, 3, 4, 5 } },
        { "", 1, { 1, 2 } },
        { "", 2, { 3, 4, 5 } },
        { "", 3, { 2 } },
        { "", 4, { 5 } },
        { "", 5, { 2 } },
        { "", 6, { 1 } },
        { "", 9, {} },
        { "deep pads", 0, { 1 } },
        { "**ba?s", 0, { 2 } },
        { "e", 1, { 1 } },
    };

    // The cases run on one manager, so applyFilter must set the visible flag afresh both ways:
    // after code 9 has hidden all, "deep pads" has to bring product 1 back. That search finds
    // "Welko_Deep_Pads", so case is ignored and underscores match spaces. In "**ba?s" the signs
    // are wildcards and find "Bass"; "e" occurs in products 1, 3 and 4, of which just 1 is
    // installed.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.search) + " / " + juce::String (c.filter));
        manager->applyFilter (c.search, c.filter);
        std::vector<int> visible;
        for (const auto id : manager->getProductIds())
            if (manager->getProduct (id).visible)
                visible.push_back (id);
        EXPECT_EQ (visible, c.visible);
    }
}

TEST_F (ManagerTest, TheNewFilterReadsTheHostsClock)
{
    manager->handleCatalogueReply (welkoCatalogue (
        R"({"PRODUCT_ID":1,"FAMILY":"welko","CATEGORY":"main","DISPLAY_NAME":"Welko"})",
        R"({"PRODUCT_ID":2,"FAMILY":"welko","DISPLAY_NAME":"Old","PAYMENT_DATE":"2020-03-01"},
           {"PRODUCT_ID":3,"FAMILY":"welko","DISPLAY_NAME":"Older","PAYMENT_DATE":"2020-01-01"})"));
    // Applies the filter anew at each call, since the visible flags do not follow the clock by
    // themselves.
    const auto shown = [&]
    {
        manager->applyFilter ("", product::Filter::isNew);
        std::vector<int> visible;
        for (const auto id : manager->getProductIds())
            if (manager->getProduct (id).visible)
                visible.push_back (id);
        return visible;
    };

    EXPECT_EQ (shown(), std::vector<int>()) << "by the system clock both are years old";
    // 10 March 2020, as months count from 0. The purchase of 1 March is then 9 days old and new,
    // the one of 1 January is 69 days old and not.
    const juce::Time then (2020, 2, 10, 12, 0, 0, 0, true);
    host.time = then;
    EXPECT_EQ (manager->now(), then);
    EXPECT_EQ (shown(), std::vector<int> { 2 });
    // Without a time of its own the host is back on the system clock, and the next filtering shows
    // it: nothing of the earlier result is kept.
    host.time.reset();
    EXPECT_EQ (shown(), std::vector<int>());
}

TEST_F (ManagerTest, ConstructorReadsFormatsAndMovesStrayUserFiles)
{
    // The files have to be in place before the restart, because the move is made while the manager
    // is constructed.
    const auto old = Tazu::KnownFolders::makerDocumentsFolder().getChildFile ("welko");
    old.getChildFile ("User presets").createDirectory();
    old.getChildFile ("User presets/mine.wks").replaceWithText ("mine");
    old.getChildFile ("BOOKMARKS.csv").replaceWithText ("b");
    old.getChildFile ("other.txt").replaceWithText ("o");
    const auto userFolder = userRoot.getChildFile ("welko");
    // The family is spelled "WELKO" here and "welko" in the folder names; the files are still
    // moved to this user folder.
    FamilySettings::setUserFolder ("WELKO", userFolder.getFullPathName());
    // Only "au" is given. The two formats that are not mentioned must come out as true, so a
    // missing entry means the format is wanted.
    settings->data = juce::JSON::parse (R"({"formats":{"au":false}})");
    restartManager();

    EXPECT_FALSE (manager->getPluginFormats().au);
    EXPECT_TRUE (manager->getPluginFormats().vst3);
    EXPECT_TRUE (manager->getPluginFormats().clap);

    // The preset and the bookmarks have moved to the user folder. other.txt is not known as a user
    // file and stays where it was.
    EXPECT_TRUE (userFolder.getChildFile ("User presets/mine.wks").existsAsFile());
    EXPECT_TRUE (userFolder.getChildFile ("BOOKMARKS.csv").existsAsFile());
    EXPECT_FALSE (userFolder.getChildFile ("other.txt").exists());
    EXPECT_TRUE (old.getChildFile ("other.txt").existsAsFile());
    EXPECT_FALSE (old.getChildFile ("BOOKMARKS.csv").exists());
}

TEST_F (ManagerTest, AnUnusableCatalogueIsLoggedAndStillEndsTheLoad)
{
    // The replies fail at different depths: not complete JSON, complete JSON that is not an
    // object, and an object with one member of the wrong type. The second one breaks off in the
    // middle of a text and must not be taken as a catalogue with one family.
    const struct
    {
        const char* reply;
        const char* logged;
    } cases[] = {
        { "<html>Service unavailable</html>", "Error parsing product data: the reply is not complete JSON" },
        { R"({"families":["welko"],"familyNames":{"welko":"We)", "Error parsing product data: the reply is not complete JSON" },
        { "[]", "Error parsing product data: the reply is not a JSON object" },
        { "\"catalogue\"", "Error parsing product data: the reply is not a JSON object" },
        { R"({"families":{"welko":1}})", "Error parsing product data: \"families\" is not an array; those parts are left out" },
        { R"({"families":["welko"],"familyNames":{"welko":"Welko"},"data":"none"})",
          "Error parsing product data: \"data\" is not an object; those parts are left out" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        recorder.events.clear();
        LogWatch log;
        manager->handleCatalogueReply (c.reply);
        // The listeners are told even though nothing could be read; a view waiting for the load to
        // end would otherwise wait forever.
        EXPECT_EQ (recorder.count ("products"), 1);
        EXPECT_TRUE (manager->getProductIds().empty());
        EXPECT_TRUE (log.contains (c.logged, Tazu::ERR)) << log.lines().joinIntoString ("\n");
        // Each case starts from a cleared manager. What this call itself reports is dropped by the
        // clear at the start of the next round.
        manager->reset();
    }
}

TEST_F (ManagerTest, NoFamiliesFollowsTheLastReplyAndClearsOnReset)
{
    struct Step
    {
        const char* name;
        std::function<void (ProductManager&)> run;
        bool noFamilies;
    };
    // The steps share one manager and their order matters: each expected value is the opposite of
    // the one before, except after the first step, so an answer that merely stays as it was fails.
    const std::vector<Step> steps {
        { "before any reply", [] (ProductManager&) {}, false },
        { "a reply without families", [] (ProductManager& m)
          { m.handleCatalogueReply (R"({"families":[],"familyNames":{},"data":{}})"); },
          true },
        { "reset", [] (ProductManager& m)
          { m.reset(); },
          false },
        { "a reply that is not a catalogue", [] (ProductManager& m)
          { m.handleCatalogueReply ("<html>Service unavailable</html>"); },
          true },
        { "a reply with a family", [] (ProductManager& m)
          { m.handleCatalogueReply (welkoCatalogue (R"({"PRODUCT_ID":1,"FAMILY":"welko","CATEGORY":"main"})")); },
          false },
        { "then one without", [] (ProductManager& m)
          { m.handleCatalogueReply (R"({"families":[]})"); },
          true },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.run (*manager);
        EXPECT_EQ (manager->hasNoFamilies(), step.noFamilies);
    }
}

TEST_F (ManagerTest, CatalogueLoadTellsTheListenersOnceAtTheEnd)
{
    recorder.events.clear();
    // Three products, yet no event for a single one. Listeners can rebuild their views once
    // instead of once per product.
    manager->handleCatalogueReply (welkoCatalogue (R"({"PRODUCT_ID":1,"FAMILY":"welko","CATEGORY":"main"})",
                                                   R"({"PRODUCT_ID":2,"FAMILY":"welko"},{"PRODUCT_ID":3,"FAMILY":"welko"})"));
    // The new default library folder, the family, then the one products-changed.
    EXPECT_EQ (recorder.events, (std::vector<juce::String> { "folders", "family:Welko", "products" }));
}

TEST_F (ManagerTest, RepliesWithEmptyMemberNamesAndSurrogatePairsAreRead)
{
    manager->handleCatalogueReply (welkoCatalogue (R"({"PRODUCT_ID":1,"FAMILY":"welko","CATEGORY":"main","":"odd",
                                                       "DISPLAY_NAME":"Welko \ud83c\udfb9"})"));
    // Stops here if the product was not read; the next line would otherwise check the shared empty
    // entry.
    ASSERT_TRUE (manager->hasProduct (1));
    // The four bytes F0 9F 8E B9 are U+1F3B9 in UTF-8. Two halves converted one by one would give
    // six bytes.
    EXPECT_EQ (manager->getProduct (1).info.displayName, juce::String::fromUTF8 ("Welko \xF0\x9F\x8E\xB9"));

    // The list has an empty member name and no total_length, and is accepted all the same.
    EXPECT_NE (manager->parseFileList (1, R"({"":1,"files":[{"NAME":"$welko$/\ud83c\udfb9.wks","SIZE":1}]})"), nullptr);
    EXPECT_EQ (manager->getFileList (manager->getProduct (1))->files.front().name, "$welko$/\xF0\x9F\x8E\xB9.wks");
}
