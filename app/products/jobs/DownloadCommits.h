#pragma once

#include "DownloadJobSink.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

/** Puts checked files in place (DownloadJobSink::commit) on a thread of its own, in the
    order they were handed over, so that the download's thread goes on receiving while
    files are created and written. After a commit that failed, the files still waiting
    are dropped unwritten, as a download stops writing at its first failed write.
    Threads: add, takeResults and finish on the download's thread, which hands a sink over
    with add and touches it again only after finish; the commits run on the writer. */
class DownloadCommits
{
public:
    /** add waits while the files handed over and not yet written hold more than this. */
    static constexpr size_t maxWaitingBytes = (size_t) 16 << 20;

    struct Result
    {
        DownloadJobSink* sink;
        DownloadJobSink::Commit commit;
    };

    DownloadCommits();
    ~DownloadCommits();

    /** Hands the sink over; bytes is what it holds in memory. */
    void add (DownloadJobSink& sink, juce::int64 modifiedMs, size_t bytes);

    /** The results of the commits done since the last call, in their order. */
    std::vector<Result> takeResults();

    /** Waits until every file handed over is written (or dropped). */
    void finish();

private:
    struct Item
    {
        DownloadJobSink* sink;
        juce::int64 modifiedMs;
        size_t bytes;
    };

    void run();

    std::mutex lock;
    std::condition_variable changed;
    std::deque<Item> items;
    std::vector<Result> results;
    size_t waitingBytes = 0;
    bool busy = false;
    bool failed = false;
    bool stopping = false;
    std::thread writer;

    JUCE_DECLARE_NON_COPYABLE (DownloadCommits)
};
