#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>

/** Writes JSON settings files on a thread of its own, in the order their saves were queued;
    the values of a queued save are what pendingFor answers until the file holds them. The
    thread runs while there is something to write and ends when the queue is empty; the one
    process-wide writer is flushed when the process ends. A failed write is logged and
    leaves the old file as it was. Any thread; one mutex guards the queue, the writes run
    outside it. */
class FamilySettingsWriter
{
public:
    static FamilySettingsWriter& instance();

    FamilySettingsWriter() = default;
    /** Writes what is still queued, then returns. */
    ~FamilySettingsWriter();

    /** A copy of the values last queued for the file and not yet written. */
    std::optional<juce::var> pendingFor (const juce::File& file);

    /** Queues a copy of the values (a JSON object) for the file; returns its ticket. */
    std::uint64_t queue (const juce::File& file, const juce::var& values);

    /** Waits until the ticket's save was made; true when it was written. */
    bool waitFor (std::uint64_t ticket);

    /** Waits until every save queued so far was made. */
    void flush();

    /** Called on the writer thread before each write (tests); an empty function ends it. */
    void setBeforeWrite (std::function<void (const juce::File&)> callback);

private:
    struct Entry
    {
        juce::File file;
        juce::var values;
        std::uint64_t ticket = 0;
    };

    void run();

    std::mutex mutex;
    std::condition_variable written;
    std::deque<Entry> entries;
    std::map<juce::String, std::pair<juce::var, std::uint64_t>> latest; // by full path
    std::set<std::uint64_t> failed;
    std::uint64_t nextTicket = 1, writtenUpTo = 0;
    bool running = false;
    std::function<void (const juce::File&)> beforeWrite;

    JUCE_DECLARE_NON_COPYABLE (FamilySettingsWriter)
};
