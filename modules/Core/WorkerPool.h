#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>

namespace Tazu
{
/** Runs `juce::ThreadPoolJob`s on its own threads, with the same queue semantics as
    `juce::ThreadPool` (first come first served, a job asking to run again goes to the back,
    a job signalled to exit before it started is dropped, owned jobs are deleted once done).
    Unlike JUCE's pool its idle threads block until a job arrives (no timed wake-ups), and
    they are started with the first job rather than at construction.

    Any thread may add, remove, count and wait for jobs; a job may add jobs to its own pool.
    The destructor (not from one of the pool's own threads) interrupts the jobs, waits up to
    5 s for them and then stops the threads, as `juce::ThreadPool` does. */
class WorkerPool
{
public:
    WorkerPool (juce::String threadName, int numThreads, juce::Thread::Priority priority);
    ~WorkerPool();

    void addJob (juce::ThreadPoolJob* job, bool deleteJobWhenFinished);
    void addJob (std::function<juce::ThreadPoolJob::JobStatus()> job);
    void addJob (std::function<void()> job);

    /** Queued and running jobs. */
    int getNumJobs() const;
    /** The threads started so far (none before the first job). */
    int getNumThreads() const;
    bool contains (const juce::ThreadPoolJob* job) const;
    bool isJobRunning (const juce::ThreadPoolJob* job) const;

    /** Waits until the job has left the pool; false when the time ran out (negative: no limit). */
    bool waitForJobToFinish (const juce::ThreadPoolJob* job, int timeOutMs) const;

    /** Drops the job if queued, or signals it (when asked) and waits for it if running. */
    bool removeJob (juce::ThreadPoolJob* job, bool interruptIfRunning, int timeOutMs);

    /** Drops the queued jobs (the selected ones, or all), signals the running ones when asked
        and waits up to the time for them; false when one still runs then. */
    bool removeAllJobs (bool interruptRunningJobs, int timeOutMs, juce::ThreadPool::JobSelector* selectedJobsToRemove = nullptr);

    /** Empties several pools together: every pool's queued jobs are dropped and its running
        ones signalled before any is waited for, so the waits overlap within one time-out
        (negative: no limit). False when a job still runs then. */
    static bool removeAllJobs (std::initializer_list<WorkerPool*> pools, int timeOutMs);

    juce::StringArray getNamesOfAllJobs (bool onlyReturnActiveJobs) const;

    /** The job the calling thread runs: one of a `WorkerPool`'s, else one of a
        `juce::ThreadPool`'s, else nullptr. */
    static juce::ThreadPoolJob* getCurrentJob();

private:
    class Worker;
    struct Entry
    {
        juce::ThreadPoolJob* job = nullptr;
        bool owned = false;
        bool active = false;
    };

    bool runNextJob();
    std::deque<Entry>::iterator find (const juce::ThreadPoolJob* job);
    bool isActive (const juce::ThreadPoolJob* job) const;
    bool waitUntilNoneRunning (std::unique_lock<std::recursive_mutex>& held, const juce::Array<const juce::ThreadPoolJob*>& jobs, int timeOutMs) const;
    static void retire (juce::ThreadPoolJob* job, bool owned, std::vector<std::unique_ptr<juce::ThreadPoolJob>>& deletions);

    const juce::String threadName;
    const int maxThreads;
    const juce::Thread::Priority priority;

    // Recursive, as JUCE's pool lock is: a selector or an exit listener may read the pool.
    mutable std::recursive_mutex lock;
    std::condition_variable_any workAvailable;
    mutable std::condition_variable_any jobFinished;
    std::deque<Entry> jobs;
    std::vector<std::unique_ptr<Worker>> workers;
    bool stopping = false;

    JUCE_DECLARE_NON_COPYABLE (WorkerPool)
};
} // namespace Tazu
