#include "DownloadCommits.h"

DownloadCommits::DownloadCommits() : writer ([this]
                                             { run(); })
{
}

DownloadCommits::~DownloadCommits()
{
    {
        const std::lock_guard<std::mutex> held (lock);
        stopping = true;
    }
    changed.notify_all();
    writer.join();
}

void DownloadCommits::add (DownloadJobSink& sink, juce::int64 modifiedMs, size_t bytes)
{
    std::unique_lock<std::mutex> held (lock);
    changed.wait (held, [this, bytes]
                  { return waitingBytes == 0 || waitingBytes + bytes <= maxWaitingBytes; });
    items.push_back ({ &sink, modifiedMs, bytes });
    waitingBytes += bytes;
    held.unlock();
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
    std::unique_lock<std::mutex> held (lock);
    changed.wait (held, [this]
                  { return items.empty() && ! busy; });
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

        const auto item = items.front();
        items.pop_front();
        const bool drop = failed;
        busy = true;
        held.unlock();

        const auto commit = drop ? DownloadJobSink::Commit::failed : item.sink->commit (item.modifiedMs);
        if (! drop)
            item.sink->discard(); // its memory goes now, not when the download ends

        held.lock();
        busy = false;
        waitingBytes -= item.bytes;
        if (! drop)
        {
            results.push_back ({ item.sink, commit });
            failed = failed || commit == DownloadJobSink::Commit::failed;
        }
        changed.notify_all();
    }
}
