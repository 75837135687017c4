#pragma once

#include "DownloadJobSink.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

/** Puts checked files in place (DownloadJobSink::commit) on a thread of its own, in the
    order they were handed over, so that the download's thread goes on receiving while
    files are created and written. Streamed files send their pieces here as they arrive
    (addPiece): they are appended in order, and a file's commit comes after its pieces.
    After a write or commit that failed, everything still waiting is dropped unwritten,
    as a download stops writing at its first failed write; only drops still run.
    Threads: add, addPiece, addDrop, dropWaiting, takeResults, finish and release on the download's
    thread, which touches a sink handed over with add again only after finish; the
    writes, drops and commits run on the writer. */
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

    /** Appends the piece to the sink's temporary file in turn. Waits while more than
        maxWaitingBytes wait, so a slow disk slows the receiving side. */
    void addPiece (DownloadJobSink& sink, std::vector<char>&& piece);

    /** Takes back the sink's pieces still waiting and has its temporary file removed. */
    void addDrop (DownloadJobSink& sink);

    /** Drops everything still waiting and whatever is handed over later (a stop); drops
        still run. */
    void dropWaiting();

    /** True on the writer's own thread. */
    bool isWriterThread() const { return std::this_thread::get_id() == writerId; }

    /** The results of the commits done since the last call, in their order. */
    std::vector<Result> takeResults();

    /** Waits until every file handed over is written (or dropped). */
    void finish();

    /** Waits until the writer holds nothing of the sink, neither waiting nor running: a
        sink calls it as it goes, after handing over its drop. */
    void release (const DownloadJobSink& sink);

private:
    enum class Kind
    {
        commit,
        piece,
        drop
    };

    struct Item
    {
        Kind kind;
        DownloadJobSink* sink;
        juce::int64 modifiedMs;
        size_t bytes;
        std::vector<char> piece;
    };

    void push (Item&& item);
    void run();

    std::mutex lock;
    std::condition_variable changed;
    std::deque<Item> items;
    std::vector<Result> results;
    size_t waitingBytes = 0;
    bool busy = false;
    const DownloadJobSink* current = nullptr; // the sink of the item being written
    bool failed = false;
    bool stopping = false;
    std::thread::id writerId;
    std::thread writer;

    JUCE_DECLARE_NON_COPYABLE (DownloadCommits)
};
