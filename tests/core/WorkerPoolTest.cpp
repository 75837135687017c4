/*
 * Runs Tazu::WorkerPool with one thread per pool and jobs that log to a shared Journal, then
 * checks order, removal, interruption and deletion. A hold flag keeps one job on the only thread,
 * so whatever is added next is certain to be queued while the test looks at the pool. Clearing the
 * flag or telling the job to exit lets it go on. Jobs keep references to the journal and the flag,
 * so both must outlive them. Whatever a worker thread does in its own time is awaited with
 * pumpUntil.
 */
#include <TestEnvironment.h>
#include <WorkerPool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace
{
using Status = juce::ThreadPoolJob::JobStatus;

/** Records what ran, in order; may be held at its start until released; counts deletions. */
struct Journal
{
    // Guards ran only; deleted is atomic and is read without it.
    std::mutex lock;
    std::vector<juce::String> ran;
    std::atomic<int> deleted { 0 };

    void add (const juce::String& what)
    {
        const std::scoped_lock held (lock);
        ran.push_back (what);
    }

    // Returns a copy made under the lock, so a test can compare it while a worker is still adding.
    juce::StringArray entries()
    {
        const std::scoped_lock held (lock);
        juce::StringArray all;
        for (const auto& e : ran)
            all.add (e);
        return all;
    }
};

class RecordedJob : public juce::ThreadPoolJob
{
public:
    // runsIn is how often the job runs in total; with a null holdIn it starts its work at once.
    RecordedJob (Journal& journalIn, juce::String nameIn, int runsIn = 1, std::atomic<bool>* holdIn = nullptr)
        : juce::ThreadPoolJob (nameIn), journal (journalIn), name (std::move (nameIn)), runs (runsIn), hold (holdIn)
    {
    }
    ~RecordedJob() override { ++journal.deleted; }

    Status runJob() override
    {
        // Set before the hold loop, so a test can tell that the job has the thread while it is
        // still held there.
        started = true;
        // Being told to exit ends the hold even if the flag stays true, which lets removal and
        // destruction finish.
        while (hold != nullptr && hold->load() && ! shouldExit())
            std::this_thread::yield();
        current = Tazu::WorkerPool::getCurrentJob();
        journal.add (name + (shouldExit() ? " told to exit" : ""));
        // With runs at 2, the first run leaves 1 and asks for another, and the second leaves 0 and
        // finishes. A job told to exit finishes whatever is left.
        return --runs > 0 && ! shouldExit() ? jobNeedsRunningAgain : jobHasFinished;
    }

    std::atomic<bool> started { false };
    std::atomic<juce::ThreadPoolJob*> current { nullptr };

private:
    Journal& journal;
    const juce::String name;
    int runs;
    std::atomic<bool>* hold;
};

struct ByName : juce::ThreadPool::JobSelector
{
    explicit ByName (juce::String prefixIn) : prefix (std::move (prefixIn)) {}
    bool isJobSuitable (juce::ThreadPoolJob* job) override { return job->getJobName().startsWith (prefix); }
    juce::String prefix;
};

TEST (WorkerPool, RunsJobsInTurnAndRemovesThemAsJuceThreadPoolDoes)
{
    Journal journal;
    {
        Tazu::WorkerPool pool ("test pool", 1, juce::Thread::Priority::normal);
        EXPECT_EQ (pool.getNumThreads(), 0) << "threads start with the first job";

        // The first job holds the only thread while the others queue behind it.
        std::atomic<bool> hold { true };
        auto* first = new RecordedJob (journal, "a first", 1, &hold);
        pool.addJob (first, true);
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return first->started.load(); }));
        EXPECT_EQ (pool.getNumThreads(), 1);
        EXPECT_TRUE (pool.isJobRunning (first));

        auto* twice = new RecordedJob (journal, "b twice", 2);
        auto* toldBeforeStart = new RecordedJob (journal, "c told");
        auto* removed = new RecordedJob (journal, "d removed");
        // Lives on the stack and is destroyed before the pool, so it must have left the pool by
        // the end of this block. The wait further down sees to that.
        RecordedJob notOwned (journal, "e not owned");
        auto* unselected = new RecordedJob (journal, "x kept");
        pool.addJob (twice, true);
        pool.addJob (toldBeforeStart, true);
        pool.addJob (removed, true);
        pool.addJob (&notOwned, false);
        pool.addJob (unselected, true);
        pool.addJob ([&journal]
                     { journal.add ("f lambda"); });
        // The held job and the six queued behind it.
        EXPECT_EQ (pool.getNumJobs(), 7);
        EXPECT_EQ (pool.getNamesOfAllJobs (true), juce::StringArray ("a first"));

        toldBeforeStart->signalJobShouldExit();
        EXPECT_TRUE (pool.removeJob (removed, true, 0)) << "a queued job leaves at once";
        // Only the address is looked up here, as the job itself has been deleted, which the next
        // line confirms.
        EXPECT_FALSE (pool.contains (removed));
        EXPECT_EQ (journal.deleted.load(), 1);

        // A selector sees the running job too: it is told to exit and waited for.
        ByName selectFirst ("a ");
        // The selector spares the queued jobs. Since interrupting is off, the held job isn't told
        // to exit and later logs plain "a first".
        EXPECT_FALSE (pool.removeAllJobs (false, 0, &selectFirst)) << "running and not interrupted: still there";
        hold = false;
        EXPECT_TRUE (pool.waitForJobToFinish (&notOwned, 10000));
        EXPECT_TRUE (notOwned.shouldExit()) << "a job that left the pool reads as told to exit";
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return pool.getNumJobs() == 0; }));

        // Again only after the jobs queued before its first run; told jobs never run.
        EXPECT_EQ (journal.entries(), juce::StringArray ({ "a first", "b twice", "e not owned", "x kept", "f lambda", "b twice" }));
        EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                          { return journal.deleted.load() == 5; }))
            << "every owned job is deleted once done: " << journal.deleted.load();
    }
    EXPECT_EQ (journal.deleted.load(), 6) << "the pool deleted none twice (the sixth: the one on the stack)";
}

TEST (WorkerPool, InterruptsRunningJobsAndDeletesQueuedOnesWhenRemovedOrDestroyed)
{
    struct Case
    {
        const char* what;
        bool destroyPool; // else removeAllJobs (true, ...)
    };
    for (const auto& c : { Case { "removeAllJobs", false }, Case { "the destructor", true } })
    {
        SCOPED_TRACE (c.what);
        Journal journal;
        std::atomic<bool> hold { true };
        // Held by pointer so that the destructor can be run in the middle of the test.
        auto pool = std::make_unique<Tazu::WorkerPool> ("test pool", 1, juce::Thread::Priority::normal);
        auto* running = new RecordedJob (journal, "running", 1, &hold);
        pool->addJob (running, true);
        // Without this wait the first job might still be queued when the pool is emptied, and
        // would then log nothing.
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return running->started.load(); }));
        pool->addJob (new RecordedJob (journal, "queued"), true);

        if (c.destroyPool)
            pool.reset();
        else
            EXPECT_TRUE (pool->removeAllJobs (true, 10000));

        // hold is never cleared, so only the signal to exit can have ended the running job.
        EXPECT_EQ (journal.entries(), juce::StringArray ("running told to exit"));
        // A finished job is deleted by its thread just after it left the pool.
        EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                          { return journal.deleted.load() == 2; }))
            << journal.deleted.load();
    }
}

TEST (WorkerPool, SeveralPoolsAreEmptiedTogetherSoTheirWaitsOverlap)
{
    // The first pool's job ends only once the second pool's has been told to exit (or after
    // a bound longer than the time-out): emptied one after the other, the first wait would
    // run out before the second pool's job heard anything.
    Journal journal;
    std::atomic<bool> hold { true };
    // Declared before both pools, so it outlives them and the lambda that refers to it.
    RecordedJob other (journal, "second", 1, &hold); // not the pool's: read after it left
    std::atomic<bool> sawTheOtherTold { false };
    Tazu::WorkerPool first ("first pool", 1, juce::Thread::Priority::normal);
    Tazu::WorkerPool second ("second pool", 1, juce::Thread::Priority::normal);
    second.addJob (&other, false);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return other.started.load(); }));
    first.addJob ([&]
                  {
                      // Twice the 10000 ms time-out below: emptied in turn, the first pool would
                      // give up at 10 s with this job still waiting.
                      const auto bound = juce::Time::getMillisecondCounterHiRes() + 20000.0;
                      while (! other.shouldExit() && juce::Time::getMillisecondCounterHiRes() < bound)
                          juce::Thread::sleep (1);
                      sawTheOtherTold = other.shouldExit(); });
    // Waits until the lambda is really running, since a queued one would be dropped and
    // sawTheOtherTold would stay false.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return first.getNamesOfAllJobs (true).size() == 1; }));
    second.addJob (new RecordedJob (journal, "queued"), true);

    EXPECT_TRUE (Tazu::WorkerPool::removeAllJobs ({ &first, &second }, 10000));
    EXPECT_TRUE (sawTheOtherTold.load());
    EXPECT_EQ (first.getNumJobs() + second.getNumJobs(), 0);
    EXPECT_EQ (journal.entries(), juce::StringArray ("second told to exit")) << "the queued job never ran";
}

TEST (WorkerPool, TellsAJobItIsTheCurrentOneAndSeesJuceThreadPoolJobsToo)
{
    Journal journal;
    auto* ours = new RecordedJob (journal, "ours");
    auto* juces = new RecordedJob (journal, "juce's");
    {
        Tazu::WorkerPool pool ("test pool", 1, juce::Thread::Priority::normal);
        juce::ThreadPool juceThreadPool (1);
        // Neither pool owns its job, so both can be read after the pools are gone and are deleted
        // by hand below.
        pool.addJob (ours, false);
        juceThreadPool.addJob (juces, false);
        EXPECT_TRUE (pool.waitForJobToFinish (ours, 10000));
        EXPECT_TRUE (juceThreadPool.waitForJobToFinish (juces, 10000));
    }
    EXPECT_EQ (ours->current.load(), ours);
    // A job in a plain juce::ThreadPool finds itself through the same WorkerPool call.
    EXPECT_EQ (juces->current.load(), juces);
    EXPECT_EQ (Tazu::WorkerPool::getCurrentJob(), nullptr) << "not on a pool thread";
    delete ours;
    delete juces;
}
} // namespace
