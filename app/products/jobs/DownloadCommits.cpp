/*
 * Works through a queue of pieces, commits and drops on one consumer thread, with a single mutex
 * and condition variable for both sides. The byte count in waitingBytes holds the producer back,
 * and an item keeps its share until it has been worked off. Results gather under the same lock
 * until takeResults collects them. The failed flag is never reset, so one object serves one round
 * of files.
 */
#include "DownloadCommits.h"

#include <algorithm>

// The writer is the last member declared, so the lock, queue and flags are constructed before its
// thread uses them.
DownloadCommits::DownloadCommits() : writer ([this]
                                             { run(); })
{
    writerId = writer.get_id(); // read by the writer only after an item came under the lock
}

DownloadCommits::~DownloadCommits()
{
    {
        const std::lock_guard<std::mutex> held (lock);
        // The loop ends only once the queue is empty as well, so the join waits for what is still
        // queued.
        stopping = true;
    }
    changed.notify_all();
    writer.join();
}

void DownloadCommits::push (Item&& item)
{
    jassert (! isWriterThread());
    std::unique_lock<std::mutex> held (lock);
    const auto bytes = item.bytes;
    // An item larger than the limit passes once nothing else waits, or it would wait forever. With
    // 10 MiB waiting, 8 MiB more must wait (18 > 16), while 6 MiB goes in at once.
    changed.wait (held, [this, bytes]
                  { return waitingBytes == 0 || waitingBytes + bytes <= maxWaitingBytes; });
    waitingBytes += bytes;
    items.push_back (std::move (item));
    held.unlock();
    changed.notify_all();
}

void DownloadCommits::add (DownloadJobSink& sink, juce::int64 modifiedMs, size_t bytes)
{
    push ({ Kind::commit, &sink, modifiedMs, bytes, {} });
}

void DownloadCommits::addPiece (DownloadJobSink& sink, std::vector<char>&& piece)
{
    // Capacity rather than size, as that is the memory the piece holds; read before the move
    // empties it.
    const auto bytes = piece.capacity();
    push ({ Kind::piece, &sink, 0, bytes, std::move (piece) });
}

void DownloadCommits::addDrop (DownloadJobSink& sink)
{
    jassert (! isWriterThread());
    {
        const std::lock_guard<std::mutex> held (lock);
        // A piece already being written has left the queue; the drop runs after it.
        for (auto i = items.begin(); i != items.end();)
        {
            if (i->sink == &sink && i->kind == Kind::piece)
            {
                waitingBytes -= i->bytes;
                i = items.erase (i);
            }
            else
            {
                ++i;
            }
        }
        items.push_back ({ Kind::drop, &sink, 0, 0, {} });
    }
    changed.notify_all();
}

void DownloadCommits::dropWaiting()
{
    jassert (! isWriterThread());
    {
        const std::lock_guard<std::mutex> held (lock);
        failed = true;
        for (auto i = items.begin(); i != items.end();)
        {
            if (i->kind != Kind::drop)
            {
                waitingBytes -= i->bytes;
                i = items.erase (i);
            }
            else
            {
                ++i;
            }
        }
    }
    changed.notify_all();
}

std::vector<DownloadCommits::Result> DownloadCommits::takeResults()
{
    const std::lock_guard<std::mutex> held (lock);
    std::vector<Result> taken;
    taken.swap (results);
    return taken;
}

void DownloadCommits::finish()
{
    jassert (! isWriterThread());
    std::unique_lock<std::mutex> held (lock);
    changed.wait (held, [this]
                  { return items.empty() && ! busy; });
}

void DownloadCommits::release (const DownloadJobSink& sink)
{
    jassert (! isWriterThread());
    std::unique_lock<std::mutex> held (lock);
    changed.wait (held, [this, &sink]
                  { return current != &sink
                           && std::none_of (items.begin(), items.end(), [&sink] (const Item& i)
                                            { return i.sink == &sink; }); });
}

void DownloadCommits::run()
{
    std::unique_lock<std::mutex> held (lock);
    for (;;)
    {
        changed.wait (held, [this]
                      { return stopping || ! items.empty(); });
        if (items.empty())
            return; // stopping, with nothing left

        auto item = std::move (items.front());
        items.pop_front();
        const bool drop = failed && item.kind != Kind::drop;
        busy = true;
        current = item.sink;
        // Unlocked during the disk work so that the other side can go on queueing; busy and
        // current tell finish and release about the item that has left the queue.
        held.unlock();

        auto commit = DownloadJobSink::Commit::failed;
        bool ok = true;
        if (! drop)
        {
            switch (item.kind)
            {
                case Kind::commit:
                    commit = item.sink->commit (item.modifiedMs);
                    item.sink->dropWritten(); // its memory goes now, not when the download ends
                    ok = commit != DownloadJobSink::Commit::failed;
                    break;
                case Kind::piece:
                    ok = item.sink->writePiece (item.piece);
                    if (! ok)
                        item.sink->dropTemporary();
                    break;
                case Kind::drop:
                    item.sink->dropTemporary();
                    break;
            }
        }
        std::vector<char>().swap (item.piece); // freed before the receiving side may add more

        held.lock();
        busy = false;
        current = nullptr;
        waitingBytes -= item.bytes;
        // A piece reports only its failure, with commit still at failed; items dropped unwritten
        // leave no result.
        if (! drop && (item.kind == Kind::commit || ! ok))
        {
            results.push_back ({ item.sink, commit });
            failed = failed || ! ok;
        }
        changed.notify_all();
    }
}
