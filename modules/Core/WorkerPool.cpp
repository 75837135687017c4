/*
 * Runs queued jobs on threads that are started as the load calls for them. addJob appends an entry
 * and may start a Worker, whose loop calls runNextJob: it marks the first waiting entry active,
 * runs the job without the lock, then removes the entry or puts it at the back. An active entry is
 * erased only by the thread that runs it; the remove functions erase queued entries and wait for
 * active ones. Changes to the queue and the thread list are made under one lock, with
 * workAvailable waking workers and jobFinished waking waiters.
 */
#include "WorkerPool.h"

#include <algorithm>
#include <chrono>

namespace Tazu
{
namespace
{
    // Set by runNextJob around runJob, so it is null on a thread that is not inside a WorkerPool
    // job.
    thread_local juce::ThreadPoolJob* currentJob = nullptr;

    struct LambdaJob : public juce::ThreadPoolJob
    {
        explicit LambdaJob (std::function<JobStatus()> fn) : juce::ThreadPoolJob ("lambda"), job (std::move (fn)) {}
        JobStatus runJob() override { return job(); }
        std::function<JobStatus()> job;
    };
} // namespace

/** One thread of the pool: runs jobs until the pool stops, sleeping without a timeout in between. */
class WorkerPool::Worker : public juce::Thread
{
public:
    Worker (WorkerPool& poolIn, const juce::String& name) : juce::Thread (name), pool (poolIn) {}

    void run() override
    {
        while (pool.runNextJob())
        {
        }
    }

private:
    WorkerPool& pool;
};

// At least one thread is allowed; with a maximum of 0 no job would ever run.
WorkerPool::WorkerPool (juce::String threadNameIn, int numThreads, juce::Thread::Priority priorityIn)
    : threadName (std::move (threadNameIn)), maxThreads (juce::jmax (1, numThreads)), priority (priorityIn)
{
}

WorkerPool::~WorkerPool()
{
    removeAllJobs (true, 5000);
    {
        const std::scoped_lock held (lock);
        // Set under the lock, so a worker cannot test it, miss the notification and then sleep for
        // good. From here on addJob starts no more threads, which lets the loop below walk workers
        // without the lock.
        stopping = true;
    }
    workAvailable.notify_all();
    for (auto& worker : workers)
        worker->stopThread (500);

    // Jobs a finishing job added after the removal above never ran; the owned ones go.
    for (const auto& e : jobs)
        if (e.owned && ! e.active)
            delete e.job;
}

void WorkerPool::addJob (juce::ThreadPoolJob* job, bool deleteJobWhenFinished)
{
    jassert (job != nullptr);
    if (job == nullptr)
        return;

    {
        const std::scoped_lock held (lock);
        jassert (find (job) == jobs.end()); // a job is in one pool at a time
        if (find (job) != jobs.end())
            return;
        // Running jobs stay in the queue and count too. With maxThreads 2, the first job starts a
        // thread, a second added while the first is still there makes 2 > 1 and starts another,
        // and a third just waits. Once all have finished, a new job makes 1 > 2 false and reuses
        // an idle thread.
        jobs.push_back ({ job, deleteJobWhenFinished, false });

        // A new thread only when every one started so far has a job.
        if ((int) workers.size() < maxThreads && jobs.size() > workers.size() && ! stopping)
        {
            workers.push_back (std::make_unique<Worker> (*this, threadName));
            workers.back()->startThread (priority);
        }
    }
    workAvailable.notify_one();
}

void WorkerPool::addJob (std::function<juce::ThreadPoolJob::JobStatus()> job)
{
    addJob (new LambdaJob (std::move (job)), true);
}

void WorkerPool::addJob (std::function<void()> job)
{
    addJob (new LambdaJob ([fn = std::move (job)]
                           {
                               fn();
                               return juce::ThreadPoolJob::jobHasFinished; }),
            true);
}

int WorkerPool::getNumJobs() const
{
    const std::scoped_lock held (lock);
    return (int) jobs.size();
}

int WorkerPool::getNumThreads() const
{
    const std::scoped_lock held (lock);
    return (int) workers.size();
}

bool WorkerPool::contains (const juce::ThreadPoolJob* job) const
{
    const std::scoped_lock held (lock);
    return std::any_of (jobs.begin(), jobs.end(), [job] (const Entry& e)
                        { return e.job == job; });
}

bool WorkerPool::isJobRunning (const juce::ThreadPoolJob* job) const
{
    const std::scoped_lock held (lock);
    return isActive (job);
}

bool WorkerPool::isActive (const juce::ThreadPoolJob* job) const
{
    return std::any_of (jobs.begin(), jobs.end(), [job] (const Entry& e)
                        { return e.job == job && e.active; });
}

std::deque<WorkerPool::Entry>::iterator WorkerPool::find (const juce::ThreadPoolJob* job)
{
    return std::find_if (jobs.begin(), jobs.end(), [job] (const Entry& e)
                         { return e.job == job; });
}

// The entry must be out of the queue already. Owned jobs are only collected, so the caller can let
// their destructors run after releasing the lock; the others stay with whoever added them.
void WorkerPool::retire (juce::ThreadPoolJob* job, bool owned, std::vector<std::unique_ptr<juce::ThreadPoolJob>>& deletions)
{
    // As JUCE's pool does: a job that left the pool reads as told to exit.
    if (owned)
        deletions.emplace_back (job);
    else if (! job->shouldExit())
        job->signalJobShouldExit();
}

bool WorkerPool::waitForJobToFinish (const juce::ThreadPoolJob* job, int timeOutMs) const
{
    if (job == nullptr)
        return true;

    std::unique_lock held (lock);
    const auto left = [&]
    { return std::none_of (jobs.begin(), jobs.end(), [job] (const Entry& e)
                           { return e.job == job; }); };
    if (timeOutMs < 0)
    {
        jobFinished.wait (held, left);
        return true;
    }
    return jobFinished.wait_for (held, std::chrono::milliseconds (timeOutMs), left);
}

// held must own the lock exactly once: the wait releases one level of the recursive mutex, and
// finishing workers need it. A job that is back in the queue for another run counts as not
// running.
bool WorkerPool::waitUntilNoneRunning (std::unique_lock<std::recursive_mutex>& held, const juce::Array<const juce::ThreadPoolJob*>& running, int timeOutMs) const
{
    const auto noneRunning = [&]
    { return std::none_of (running.begin(), running.end(), [this] (const juce::ThreadPoolJob* job)
                           { return isActive (job); }); };
    if (timeOutMs < 0)
    {
        jobFinished.wait (held, noneRunning);
        return true;
    }
    return jobFinished.wait_for (held, std::chrono::milliseconds (timeOutMs), noneRunning);
}

bool WorkerPool::removeJob (juce::ThreadPoolJob* job, bool interruptIfRunning, int timeOutMs)
{
    if (job == nullptr)
        return true;

    // Declared outside the locked block, so a dropped job is deleted after the lock is released.
    std::vector<std::unique_ptr<juce::ThreadPoolJob>> deletions;
    {
        const std::scoped_lock held (lock);
        const auto it = find (job);
        if (it == jobs.end())
            return true;
        if (! it->active)
        {
            const auto owned = it->owned;
            jobs.erase (it);
            retire (job, owned, deletions);
            return true;
        }
        if (interruptIfRunning)
            job->signalJobShouldExit();
    }
    // Called with the lock released: the mutex is recursive, and waiting under a second hold would
    // keep the worker out.
    return waitForJobToFinish (job, timeOutMs);
}

bool WorkerPool::removeAllJobs (bool interruptRunningJobs, int timeOutMs, juce::ThreadPool::JobSelector* selectedJobsToRemove)
{
    std::vector<std::unique_ptr<juce::ThreadPoolJob>> deletions;
    std::unique_lock held (lock);
    juce::Array<const juce::ThreadPoolJob*> running;
    for (auto it = jobs.begin(); it != jobs.end();)
    {
        if (selectedJobsToRemove != nullptr && ! selectedJobsToRemove->isJobSuitable (it->job))
        {
            ++it;
            continue;
        }
        if (it->active)
        {
            running.add (it->job);
            if (interruptRunningJobs)
                it->job->signalJobShouldExit();
            ++it;
            continue;
        }
        auto* job = it->job;
        const auto owned = it->owned;
        it = jobs.erase (it);
        retire (job, owned, deletions);
    }

    const auto allStopped = waitUntilNoneRunning (held, running, timeOutMs);
    held.unlock();
    return allStopped; // the dropped jobs are deleted here, outside the lock
}

bool WorkerPool::removeAllJobs (std::initializer_list<WorkerPool*> pools, int timeOutMs)
{
    for (auto* pool : pools)
        pool->removeAllJobs (true, 0);

    using Clock = std::chrono::steady_clock;
    // With 500 ms, a first pool that takes 300 leaves 200 for the second; a pool reached after the
    // deadline gets 0 and is only tested.
    const auto deadline = Clock::now() + std::chrono::milliseconds (juce::jmax (0, timeOutMs));
    auto allStopped = true;
    for (auto* pool : pools)
    {
        // A job that ended in the meantime may have queued another: the second pass drops it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        // The call stands before the &&, so a pool is still emptied when an earlier one did not
        // stop in time.
        allStopped = pool->removeAllJobs (true, timeOutMs < 0 ? -1 : (int) juce::jmax<decltype (left)> (0, left)) && allStopped;
    }
    return allStopped;
}

juce::StringArray WorkerPool::getNamesOfAllJobs (bool onlyReturnActiveJobs) const
{
    const std::scoped_lock held (lock);
    juce::StringArray names;
    for (const auto& e : jobs)
        if (e.active || ! onlyReturnActiveJobs)
            names.add (e.job->getJobName());
    return names;
}

juce::ThreadPoolJob* WorkerPool::getCurrentJob()
{
    return currentJob != nullptr ? currentJob : juce::ThreadPoolJob::getCurrentThreadPoolJob();
}

bool WorkerPool::runNextJob()
{
    juce::ThreadPoolJob* job = nullptr;
    {
        std::vector<std::unique_ptr<juce::ThreadPoolJob>> deletions;
        std::unique_lock held (lock);
        for (;;)
        {
            if (stopping)
                return false;

            // A queued job told to exit before it started is dropped unrun.
            for (auto it = jobs.begin(); it != jobs.end() && job == nullptr;)
            {
                if (it->active)
                {
                    ++it;
                }
                else if (it->job->shouldExit())
                {
                    auto* dropped = it->job;
                    const auto owned = it->owned;
                    it = jobs.erase (it);
                    retire (dropped, owned, deletions);
                    jobFinished.notify_all();
                }
                else
                {
                    // Marked under the same hold that found it, so no two workers take one job and
                    // no remove function erases it while it runs.
                    it->active = true;
                    job = it->job;
                }
            }
            if (job != nullptr)
                break;
            // Releases the lock while asleep. On waking, stopping and the queue are tested again,
            // since another worker may have taken the job.
            workAvailable.wait (held);
        }
    }

    // This value stands when the job throws, so such a job is retired and not run again.
    auto result = juce::ThreadPoolJob::jobHasFinished;
    currentJob = job;
    try
    {
        result = job->runJob();
    }
    catch (...)
    {
        jassertfalse; // a job must not throw
    }
    currentJob = nullptr;

    std::vector<std::unique_ptr<juce::ThreadPoolJob>> deletions;
    {
        const std::scoped_lock held (lock);
        if (const auto it = find (job); it != jobs.end())
        {
            // An exit signal wins over a request to run again.
            if (result != juce::ThreadPoolJob::jobNeedsRunningAgain || job->shouldExit())
            {
                const auto owned = it->owned;
                jobs.erase (it);
                retire (job, owned, deletions);
            }
            else
            {
                // Another go, behind the jobs queued meanwhile.
                auto again = *it;
                again.active = false;
                jobs.erase (it);
                jobs.push_back (again);
                workAvailable.notify_one();
            }
        }
        // Sent after each run, even when the job went back to the queue: removeAllJobs waits for
        // it to be inactive, waitForJobToFinish for it to be gone. An owned job is deleted as this
        // function returns, so a waiter may wake before its destructor has run.
        jobFinished.notify_all();
    }
    return true;
}
} // namespace Tazu
