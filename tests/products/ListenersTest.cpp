/*
 * Pins down when and where ProductManager calls its listeners: at once when the caller is on the
 * message thread, otherwise through a posted message that arrives once the test pumps. The
 * threaded delivery tests clear the recorder, make calls on a worker, join it, pump, and compare
 * the recorded strings. Joining first means that all calls are posted before the first is
 * delivered. The other tests cover the progress limits, stopping and resetting, the count of
 * pending tasks, and the log line for calls made on the wrong thread.
 */
#include "ManagerFixture.h"

#include <thread>

TEST_F (ManagerTest, PostedCallsArriveOnTheMessageThreadInOrder)
{
    RecordingListener second;
    manager->addListener (&second);
    // Runs even when an ASSERT leaves the test early. It is declared after the listener, so it
    // removes it from the manager before the listener is destroyed.
    const juce::ScopeGuard removal { [&]
                                     { manager->removeListener (&second); } };
    manager->addListener (&second); // not added twice
    recorder.events.clear();

    std::thread worker ([&]
                        {
                            manager->sendStateUpdate (1);
                            manager->sendQueueSizeChange (2);
                            manager->sendError ("disk full");
                            manager->sendTaskState (Task::moveContentFolder, State::progress, 0.5f);
                            manager->sendFileListUpdated (3);
                            manager->sendStateUpdate (4); });
    worker.join();
    // The worker has finished, but no messages were pumped since, so nothing may have been
    // delivered yet.
    EXPECT_TRUE (recorder.events.empty());

    const std::vector<juce::String> expected { "state:1", "queue:2", "error:disk full", "task:0:1:0.5", "filelist:3", "state:4" };
    // Waits for as many events as expected; the extra pump afterwards gives surplus ones, such as
    // a second copy for a listener added twice, the chance to show up.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return recorder.events.size() >= expected.size(); }));
    pump();
    EXPECT_EQ (recorder.events, expected);
    EXPECT_EQ (second.events, expected);
    EXPECT_TRUE (recorder.allOnMessageThread);
    EXPECT_TRUE (second.allOnMessageThread);
}

// There is no pump here: the event has to be recorded before sendError returns.
TEST_F (ManagerTest, SendOnTheMessageThreadCallsAtOnce)
{
    recorder.events.clear();
    manager->sendError ("now");
    EXPECT_EQ (recorder.events, (std::vector<juce::String> { "error:now" }));
}

TEST_F (ManagerTest, ProgressBurstsAreCoalescedAndSorted)
{
    // The products are listed as 7, 3, 5, so the sorted result below cannot be mistaken for the
    // table's order or for the order of the calls.
    manager->handleCatalogueReply (R"({"families":["welko"],"familyNames":{"welko":"Welko"},"categories":{"welko":["exp"]},
        "data":{"welko":{"exp":[{"PRODUCT_ID":7,"FAMILY":"welko"},{"PRODUCT_ID":3,"FAMILY":"welko"},{"PRODUCT_ID":5,"FAMILY":"welko"}]}}})");
    recorder.events.clear();
    std::thread worker ([&]
                        {
                            manager->sendProgressUpdate (9); // not in the table (any more)
                            for (int i = 0; i < 10; ++i)
                                manager->sendProgressUpdate (7);
                            manager->sendProgressUpdate (3);
                            manager->sendProgressUpdate (5);
                            manager->sendProgressUpdate (3); });
    worker.join();
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! recorder.events.empty(); }));
    pump();
    // Fourteen calls become three events: ten for 7 and two for 3 collapse to one each, 5 stays,
    // and the unknown 9 is dropped.
    EXPECT_EQ (recorder.events, (std::vector<juce::String> { "progress:3", "progress:5", "progress:7" }));
    EXPECT_TRUE (recorder.allOnMessageThread);
}

TEST_F (ManagerTest, ProgressThrottle)
{
    manager->handleCatalogueReply (R"({"families":["welko"],"familyNames":{"welko":"Welko"},
        "categories":{"welko":["exp"]},"data":{"welko":{"exp":[{"PRODUCT_ID":1,"FAMILY":"welko"}]}}})");
    auto& progress = manager->getProgress (1);
    progress.completion = 0.5;
    // Puts the last notification far in the past, so that the 50 ms limit does not interfere with
    // the first calls.
    progress.lastNotifyMs = 0;
    recorder.events.clear();

    EXPECT_FALSE (manager->notifyProgress (1, progress.completion, 0.5005)); // rose by less than 0.001
    // A refused step leaves the stored value alone. Later steps are therefore measured from the
    // last value reported, and many tiny rises still add up to a notification.
    EXPECT_DOUBLE_EQ (progress.completion.load(), 0.5);
    EXPECT_TRUE (manager->notifyProgress (1, progress.completion, 0.6));
    EXPECT_FALSE (manager->notifyProgress (1, progress.completion, 0.7)); // within 50 ms
    // Completion passes although 0.6 was reported less than 50 ms ago; otherwise a listener could
    // be left waiting for the end. The repeat is refused because the stored value is already 1.0.
    EXPECT_TRUE (manager->notifyProgress (1, progress.completion, 1.0)); // 1.0 always once
    EXPECT_FALSE (manager->notifyProgress (1, progress.completion, 1.0));
    EXPECT_DOUBLE_EQ (progress.completion.load(), 1.0);
    // One event for each call that returned true, 0.6 and 1.0.
    EXPECT_EQ (recorder.events, (std::vector<juce::String> { "progress:1", "progress:1" }));
}

TEST_F (ManagerTest, CallsPostedBeforeTheManagerWentDoNothing)
{
    manager->handleCatalogueReply (R"({"families":["welko"],"familyNames":{"welko":"Welko"},
        "categories":{"welko":["exp"]},"data":{"welko":{"exp":[{"PRODUCT_ID":1,"FAMILY":"welko"}]}}})");
    recorder.events.clear();

    // The same calls reach a manager that stays; after the manager went none arrives,
    // though the recorder is still registered (a call into the gone manager is the
    // sanitizer run's to find).
    for (const bool managerGoes : { false, true })
    {
        // The round in which the manager stays comes first, since the other one destroys it. It
        // also shows that these calls do produce events, without which the empty result of the
        // second round would prove nothing.
        SCOPED_TRACE (managerGoes ? "the manager went" : "the manager stayed");
        std::thread worker ([&]
                            {
                                manager->sendStateUpdate (1);
                                manager->sendError ("late");
                                manager->sendProgressUpdate (1);
                                manager->updateProduct (1, [] (product::Instance& p) { p.status = 3; });
                                manager->verifyProduct (1, true, true); });
        worker.join();

        if (managerGoes)
        {
            // The calls are posted but not yet delivered at this point, because the worker was
            // joined and nothing has been pumped.
            manager.reset();
            recorder.events.clear(); // what the destructor itself reported
        }
        pump (200);
        if (managerGoes)
            EXPECT_TRUE (recorder.events.empty());
        else
            for (const auto* event : { "state:1", "error:late", "progress:1", "queue:1" })
                EXPECT_GE (recorder.count (event), 1) << event;
        recorder.events.clear();
    }
}

// This test queues nothing itself; the zero is reported all the same, and exactly once.
TEST_F (ManagerTest, StopAllEmptiesTheQueueAndReportsZero)
{
    recorder.events.clear();
    manager->stopAll();
    EXPECT_EQ (recorder.events, (std::vector<juce::String> { "queue:0" }));
}

TEST_F (ManagerTest, ResetEmptiesTheQueueBeforeTheTable)
{
    manager->handleCatalogueReply (R"({"families":["welko"],"familyNames":{"welko":"Welko"},
        "categories":{"welko":["exp"]},"data":{"welko":{"exp":[{"PRODUCT_ID":1,"FAMILY":"welko"}]}}})");
    // A queued verification whose clean-up has not arrived yet.
    manager->verifyProduct (1, true, false);
    // The state the test depends on: without a queued entry, reset() would have nothing to empty.
    ASSERT_EQ (manager->getQueueSize(), 1);
    recorder.events.clear();

    manager->reset();
    EXPECT_EQ (manager->getQueueSize(), 0);
    ASSERT_GE (recorder.events.size(), 2u);
    // Listeners hear that the queue is empty before they hear that the products changed, so no
    // task is left pointing at a product that has gone from the table.
    EXPECT_EQ (recorder.events.front(), "queue:0");
    EXPECT_EQ (recorder.events.back(), "products");
    EXPECT_TRUE (manager->getProductIds().empty());
    EXPECT_TRUE (manager->getFamilies().empty());
    // Reset clears products and families but leaves two placeholders in place.
    EXPECT_EQ (manager->getPlaceholders().size(), 2u);
    EXPECT_EQ (manager->getPendingTasks(), 0);
    // Delivers whatever the verification had posted; a late message must not bring the product
    // back.
    pump (100);
    EXPECT_FALSE (manager->hasProduct (1));
}

// A PendingTask counts from its construction until finish() or its destruction, whichever comes
// first, and only towards the load it was made in.
TEST_F (ManagerTest, PendingTasksCountPerCatalogueLoad)
{
    ProductManager::PendingTask first (*manager);
    ProductManager::PendingTask second (*manager);
    EXPECT_EQ (manager->getPendingTasks(), 2);
    first.finish();
    first.finish(); // once only
    EXPECT_EQ (manager->getPendingTasks(), 1);

    // The reset sets the count to 0 while this task and the second one are still unfinished. When
    // the stale one ends later it must not take away the count of the fresh one, so the result
    // stays 1 rather than dropping to 0.
    ProductManager::PendingTask stale (*manager);
    manager->reset();
    EXPECT_EQ (manager->getPendingTasks(), 0);
    ProductManager::PendingTask fresh (*manager);
    std::thread worker ([&]
                        { stale.finish(); }); // a task of the old load, ended on a pool thread
    worker.join();
    // finish() ran on another thread, so messages are pumped before the count is read, in case its
    // effect arrives that way.
    pump();
    EXPECT_EQ (manager->getPendingTasks(), 1);

    {
        // Goes up to 2 and back to 1 at the end of the block, without finish() being called.
        ProductManager::PendingTask dropped (*manager); // destroyed unrun
    }
    EXPECT_EQ (manager->getPendingTasks(), 1);
}

TEST_F (ManagerTest, MessageThreadOperationsCalledFromAnotherThreadAreLogged)
{
    // Declared outside the loop because the manager keeps it registered until removeListener at
    // the end.
    RecordingListener other;
    struct Case
    {
        const char* operation;
        std::function<void (ProductManager&)> call;
    };
    const Case cases[] = {
        { "setVst2Folder", [] (ProductManager& m)
          { m.setVst2Folder ("/elsewhere"); } },
        { "setPluginFormats", [] (ProductManager& m)
          { m.setPluginFormats ({}); } },
        { "setAutoUpdate", [] (ProductManager& m)
          { m.setAutoUpdate (false); } },
        { "setUserFolderRoot", [this] (ProductManager& m)
          { m.setUserFolderRoot (userRoot.getFullPathName()); } },
        { "addListener", [&other] (ProductManager& m)
          { m.addListener (&other); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.operation);
        const auto line = "ProductManager::" + juce::String (c.operation) + " called off the message thread";
        LogWatch log;
        c.call (*manager);
        // The same watch serves both calls: none logged after the call on this thread means that
        // the one counted later comes from the worker.
        EXPECT_EQ (log.count (line, Tazu::ERR), 0);

        std::thread worker ([&]
                            { c.call (*manager); });
        worker.join();
        EXPECT_EQ (log.count (line, Tazu::ERR), 1);
    }
    // One removal is enough although the listener was added from both threads, because adding it
    // again has no effect.
    manager->removeListener (&other);
}
