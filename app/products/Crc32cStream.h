#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** A running CRC-32C over data that arrives in pieces: each piece goes through the
    fast whole-block checksum of the core services and is joined to what came before
    (the register is advanced over the piece's length by GF(2) operators), so a file
    of any size is checked in the memory of one piece. A local object of one thread. */
class Crc32cStream
{
public:
    void update (const void* data, size_t length);
    void reset()
    {
        crc = 0;
        total = 0;
    }

    juce::uint32 value() const { return crc; }
    juce::uint64 length() const { return total; }

    /** The CRC-32C of a || b from the CRC-32C of a, that of b and the length of b. */
    static juce::uint32 combine (juce::uint32 crcA, juce::uint32 crcB, juce::uint64 lengthB);

    /** Reads the stream to its end in pieces of bufferSize bytes; the number of bytes
        read goes to bytesRead. */
    static juce::uint32 ofStream (juce::InputStream& in, void* buffer, size_t bufferSize, juce::int64& bytesRead);

private:
    juce::uint32 crc = 0;
    juce::uint64 total = 0;
};

} // namespace Tazu
