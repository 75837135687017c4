/*
 * Reads a stream into memory under a byte limit, checked against the announced length first and
 * then against each piece before it is copied.
 */
#include "ReplyLimits.h"

#include <Logging.h>

namespace Tazu
{

juce::String ReplyLimits::tooLargeText (juce::int64 limit)
{
    return "the reply is larger than " + juce::String (limit) + " bytes";
}

bool ReplyLimits::readWhole (juce::InputStream& stream, juce::MemoryBlock& dest, juce::int64 limit, const juce::String& what)
{
    dest.reset();
    auto refuse = [&]
    {
        dest.reset();
        Logging::logMessage (what + ": " + tooLargeText (limit), LogLevel::ERR);
        return false;
    };

    const auto announced = stream.getTotalLength();
    if (announced > limit)
        return refuse();
    if (announced > 0)
        dest.ensureSize ((size_t) announced);

    juce::HeapBlock<char> buffer (65536);
    size_t used = 0;
    for (;;)
    {
        const auto n = stream.read (buffer.get(), 65536);
        if (n <= 0)
            break;
        if ((juce::int64) used + n > limit)
            return refuse();
        // Doubling keeps reallocations few when no length was announced: full pieces take the
        // block from 65536 to 131072, then 262144 bytes. The limit caps the doubling, and the
        // check above guarantees that the piece still fits.
        if (used + (size_t) n > dest.getSize())
            dest.ensureSize (juce::jmin ((size_t) limit, juce::jmax (used + (size_t) n, dest.getSize() * 2)));
        std::memcpy (static_cast<char*> (dest.getData()) + used, buffer.get(), (size_t) n);
        used += (size_t) n;
    }
    // Trims the spare room left by the announced length or the doubling.
    dest.setSize (used);
    return true;
}

} // namespace Tazu
