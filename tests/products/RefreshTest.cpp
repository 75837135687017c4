/*
 * Runs the manager against a local test service, from signing in to a filled product table, and
 * checks what happens when the reply fails or comes too late. Each test starts a refresh, pumps
 * the message thread until the awaited event or request has been seen, and then compares the
 * table, the log and the recorded listener calls. Faults added to the service decide how it
 * answers, such as with an error status or after a delay.
 */
#include "ManagerFixture.h"

#include <testing/TestService.h>

#include <stdexcept>

// Adds a running service and a signed-in session to ManagerTest, so that refreshProducts has
// something to ask.
class RefreshTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        // The order counts: without a service there is no address to use, and signing in needs
        // both the address and what the base set-up creates. A failure here keeps the test body
        // from running.
        ASSERT_TRUE (service.ok()) << service.error();
        ManagerTest::SetUp();
        useService (service.baseUrl());
        ASSERT_TRUE (signIn (service.username(), service.password()));
    }

    TazuService::TestService service;
};

TEST_F (RefreshTest, SignInAndRefreshFillTheTableFamiliesAndSettings)
{
    recorder.events.clear();
    manager->reset();
    manager->stopAll();
    manager->refreshProducts();
    // A refresh by itself brings one "products" event; the other comes from the clearing calls
    // before it. Waiting for the first one alone could end before the reply is in.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return recorder.count ("products") == 2; }));
    EXPECT_TRUE (recorder.allOnMessageThread);

    const auto& catalogue = service->catalogue();
    size_t owned = 0;
    for (const auto& family : catalogue.families)
        owned += family.products.size();
    EXPECT_EQ (manager->getProductIds().size(), owned);

    std::vector<juce::String> names;
    for (const auto& family : catalogue.families)
        names.push_back (family.name);
    // getFamilies gives the names sorted without regard to case, whatever the order in the
    // service's catalogue.
    std::sort (names.begin(), names.end(), [] (auto& a, auto& b)
               { return a.compareIgnoreCase (b) < 0; });
    EXPECT_EQ (manager->getFamilies(), names);

    FamilySettings::flushPendingSaves(); // the files are written by the settings writer
    for (const auto& family : catalogue.families)
    {
        SCOPED_TRACE (family.name);
        const juce::String name (family.name);
        const auto library = manager->getFamilyFolder (family.key);
        EXPECT_TRUE (library.startsWith (driveD.getFullPathName())) << library;
        EXPECT_TRUE (juce::File (library).isDirectory());
        EXPECT_EQ (FamilySettings::getLibraryFolderText (name), library);
        EXPECT_EQ (FamilySettings::getUserFolderText (name), userRoot.getChildFile (name.toLowerCase()).getFullPathName());
        EXPECT_TRUE (FamilySettings::fileFor (name).existsAsFile());
        // One event per family, though the table was cleared and loaded again.
        EXPECT_EQ (recorder.count ("family:" + name), 1);

        for (const auto id : family.products)
        {
            const auto& product = manager->getProduct (id);
            EXPECT_EQ (product.info.familyName, family.name);
            // Nothing is remembered for these products, so the catalogue alone leaves their status
            // unknown.
            EXPECT_EQ (product.status.load(), product::Instance::unknown);
        }
    }

    const auto& welko = manager->getProduct (110001);
    EXPECT_EQ (welko.info.category, "main");
    EXPECT_EQ (welko.info.version, "2.4.1");
    EXPECT_TRUE (welko.info.hasVst3);
    EXPECT_EQ (manager->getPlaceholders().size(), catalogue.families.size() + 2);
    EXPECT_EQ (recorder.events.front(), "queue:0");
}

TEST_F (RefreshTest, AFailedReplyLeavesNoTableAndTellsOnlyOfTheFailure)
{
    // A failed ASSERT leaves the test at once, so the reader is put back by a destructor. It is
    // set on the class, not on one manager, and would otherwise stay replaced for later tests.
    struct ReaderBack // the real reader again, however the test ends
    {
        ~ReaderBack() { ProductManager::setCatalogueReaderForTesting ({}); }
    } readerBack;
    struct Case
    {
        int status; // the service's answer; 0: a reply whose reading fails
        const char* event; // the one listener call
        const char* logged; // the one ERR line
    };
    // 403 has an event of its own, so listeners can tell an expired session from other failures.
    // In the last case the request succeeds and the reading fails; the text of the exception ends
    // up in both the event and the log.
    for (const auto& c : { Case { 500, "catalogue-failed:HTTP Error 500", "Product catalog request failed: HTTP Error 500" },
                           Case { 403, "catalogue-expired:the session has expired (HTTP 403)", "Product catalog request failed: the session has expired (HTTP 403)" },
                           Case { 0, "catalogue-failed:the product data could not be read (no memory left)", "Error parsing product data: no memory left" } })
    {
        SCOPED_TRACE (c.status);
        service->clearFaults();
        if (c.status != 0)
        {
            TazuService::Fault fault;
            fault.path = "/products/owned/*";
            fault.status = c.status;
            service->addFault (fault);
        }
        else
        {
            ProductManager::setCatalogueReaderForTesting ([] (const juce::String&) -> product::Catalogue
                                                          { throw std::runtime_error ("no memory left"); });
        }

        // Reset comes before the clear, so that its own events are not mistaken for those of the
        // failure.
        manager->reset();
        recorder.events.clear();
        LogWatch log;
        manager->refreshProducts();
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return ! recorder.events.empty(); }));
        ASSERT_TRUE (TazuTest::pumpPosted()); // anything the failure posted has run
        ProductManager::setCatalogueReaderForTesting ({});
        // Compared as a whole: a "products" event beside the failure would make listeners take the
        // empty table for a finished load.
        EXPECT_EQ (recorder.events, std::vector<juce::String> { c.event });
        EXPECT_EQ (log.count (c.logged, Tazu::ERR), 1) << log.allText();
        EXPECT_TRUE (manager->getProductIds().empty());
        EXPECT_TRUE (manager->getFamilies().empty());
    }
    service->clearFaults();
}

TEST_F (RefreshTest, AReplyAfterTheManagerWentDoesNothing)
{
    TazuService::Fault slow;
    slow.path = "/products/owned/*";
    // Long enough to destroy the manager while its request is still open.
    slow.delayMs = 600;
    service->addFault (slow);

    // The same slow reply reaches a manager that stays; one that went hears nothing, its
    // recorder still registered (a call into the gone manager is the sanitizer run's to find).
    for (const bool managerGoes : { false, true })
    {
        SCOPED_TRACE (managerGoes ? "the manager went" : "the manager stayed");
        if (manager == nullptr)
            makeManager();
        recorder.events.clear();
        // Requests made earlier, such as by the other round, must not count as the one awaited
        // here.
        const auto requestsBefore = service->requestsTo ("/products/owned/").size();

        manager->refreshProducts();
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return service->requestsTo ("/products/owned/").size() > requestsBefore; }));
        if (managerGoes) // while the service holds the reply back
        {
            manager.reset();
            recorder.events.clear(); // what the destructor itself reported
        }
        // Once the slow reply was given, a later request through the same session is
        // answered after anything that reply would have brought.
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          {
                                              // A recorded status of 0 means the service has not
                                              // answered yet.
                                              const auto requests = service->requestsTo ("/products/owned/");
                                              return requests.size() > requestsBefore && requests.back().status != 0; }))
            << "the slow reply was never given";
        if (! managerGoes)
        {
            EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                              { return recorder.count ("products") >= 1; }));
        }
        bool laterAnswered = false;
        // Sent through the login, which outlives the manager, so it works in both rounds.
        login->serverGet (juce::String (service->baseUrl()) + "/update/3.1.8/", [&] (Tazu::DownloadManager::DownloadResult)
                          { laterAnswered = true; });
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return laterAnswered; }))
            << "the later request was not answered";
        ASSERT_TRUE (TazuTest::pumpPosted());
        // The round in which the manager stayed shows that the reply does bring an event, so the 0
        // in the other round means something.
        EXPECT_EQ (recorder.count ("products"), managerGoes ? 0 : 1);
        if (managerGoes)
        {
            EXPECT_TRUE (recorder.events.empty());
        }
    }
}
