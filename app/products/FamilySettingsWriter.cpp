/*
 * Queues settings saves and writes them one at a time on a detached thread that exists only while
 * there is work. queue() adds an entry and starts run() if none is running; run() pops entries
 * from the front, saves with the mutex released, then retakes it to publish the outcome. Callers
 * follow progress through writtenUpTo, which rises in ticket order because there is a single
 * writer and tickets are handed out under the same mutex that fills the queue.
 */
#include "FamilySettingsWriter.h"

#include "ProductLog.h"

#include <JsonFile.h>

#include <thread>

namespace
{
constexpr size_t rememberedFailures = 256;
}

FamilySettingsWriter& FamilySettingsWriter::instance()
{
    static FamilySettingsWriter writer;
    return writer;
}

FamilySettingsWriter::~FamilySettingsWriter()
{
    flush();
}

std::optional<juce::var> FamilySettingsWriter::pendingFor (const juce::File& file)
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = latest.find (file.getFullPathName());
    if (found == latest.end())
        return std::nullopt;
    // A clone, since the stored value may be the same object run() is saving without the lock; a
    // caller changing it would alter that save.
    return found->second.first.clone();
}

std::uint64_t FamilySettingsWriter::queue (const juce::File& file, const juce::var& values)
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto ticket = nextTicket++;
    auto copy = values.clone();
    latest[file.getFullPathName()] = { copy, ticket };
    entries.push_back ({ file, std::move (copy), ticket });

    if (! running)
    {
        // The thread ends by itself once the queue is empty; nothing joins it, and it
        // touches nothing of the writer after it said it stopped.
        running = true;
        std::thread ([this]
                     { run(); })
            .detach();
    }
    return ticket;
}

void FamilySettingsWriter::run()
{
    std::unique_lock<std::mutex> lock (mutex);
    while (! entries.empty())
    {
        auto entry = std::move (entries.front());
        entries.pop_front();
        const auto hook = beforeWrite;
        lock.unlock();

        if (hook)
            hook (entry.file);
        Tazu::JsonFile settings (juce::File {});
        settings.file = entry.file;
        settings.data = entry.values;
        const auto ok = settings.save();
        if (! ok)
            productlog::write ("Failed to save: " + entry.file.getFullPathName(), productlog::error);

        lock.lock();
        writtenUpTo = entry.ticket;
        if (! ok)
        {
            failed.insert (entry.ticket);
            // Tickets only grow, so the set's first element is the oldest failure and goes first.
            if (failed.size() > rememberedFailures)
                failed.erase (failed.begin());
        }
        const auto found = latest.find (entry.file.getFullPathName());
        // A newer save of the same file must stay visible: with tickets 5 and 6 queued, writing 5
        // leaves 6's values in latest.
        if (found != latest.end() && found->second.second == entry.ticket)
            latest.erase (found);
        written.notify_all();
    }
    running = false;
    written.notify_all();
}

bool FamilySettingsWriter::waitFor (std::uint64_t ticket)
{
    std::unique_lock<std::mutex> lock (mutex);
    written.wait (lock, [&]
                  { return writtenUpTo >= ticket; });
    return failed.erase (ticket) == 0;
}

void FamilySettingsWriter::flush()
{
    std::unique_lock<std::mutex> lock (mutex);
    // An empty queue is not enough: the last entry is popped before it is saved, so running must
    // be false too.
    written.wait (lock, [&]
                  { return entries.empty() && ! running; });
}

void FamilySettingsWriter::setBeforeWrite (std::function<void (const juce::File&)> callback)
{
    const std::lock_guard<std::mutex> lock (mutex);
    beforeWrite = std::move (callback);
}
