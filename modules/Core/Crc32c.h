#pragma once

#include <juce_core/juce_core.h>

/** CRC-32C (Castagnoli, reflected polynomial 0x82F63B78) of a whole block, as the
    file lists carry it. Every call starts afresh; there is no running checksum.
    Uses the processor's CRC32 instruction where present. The block form covers the
    whole block, whatever its size. Any thread. */
juce::uint32 crc32c (const juce::MemoryBlock& block);
juce::uint32 crc32c (const void* data, juce::uint32 length);

namespace Tazu::Crc32c
{
/** The slicing-by-8 table form, the reference every other form must match. */
juce::uint32 table (const void* data, size_t length);

/** The SSE 4.2 form; only valid when hasHardware() is true. */
juce::uint32 hardware (const void* data, size_t length);

/** True when this processor has the CRC32 instruction. */
bool hasHardware();

/** Whichever form is fastest here. */
juce::uint32 compute (const void* data, size_t length);
} // namespace Tazu::Crc32c
