/*
 * Forwards attribute reads and modification-time writes to the platform layer, counting each read
 * in one process-wide atomic that orders no other memory access.
 */
#include "FileTimes.h"

#include <atomic>

namespace FileTimes
{
namespace
{
    std::atomic<juce::int64> reads { 0 };
}

juce::int64 readCount()
{
    return reads.load();
}

std::optional<Attributes> read (const juce::File& file)
{
    reads.fetch_add (1, std::memory_order_relaxed);
    return Tazu::readFileAttributes (file);
}

bool setModified (const juce::File& file, juce::int64 ms)
{
    return Tazu::setFileModifiedTime (file, ms);
}
} // namespace FileTimes
