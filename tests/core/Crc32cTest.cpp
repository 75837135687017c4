/*
 * Checks crc32c against fixed checksums first, then against the table form over many lengths and
 * start offsets. The hardware form is also called directly where the machine has it.
 */
#include "Crc32c.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
// strlen leaves out the terminating zero, so "abc" is summed as 3 bytes.
juce::uint32 of (const char* text)
{
    return crc32c (text, (juce::uint32) strlen (text));
}
} // namespace

TEST (Crc32c, KnownVectors)
{
    EXPECT_EQ (of (""), 0u);
    EXPECT_EQ (crc32c (juce::MemoryBlock()), 0u);
    EXPECT_EQ (of ("123456789"), 0xE3069283u);
    EXPECT_EQ (of ("abc"), 0x364B3FB7u);

    // RFC 3720 B.4: 32 bytes of zeros, of 0xFF, ascending and descending.
    std::vector<juce::uint8> bytes (32, 0);
    EXPECT_EQ (crc32c (bytes.data(), 32), 0x8A9136AAu);
    std::fill (bytes.begin(), bytes.end(), 0xFF);
    EXPECT_EQ (crc32c (bytes.data(), 32), 0x62A8AB43u);
    for (int i = 0; i < 32; ++i)
        bytes[(size_t) i] = (juce::uint8) i;
    EXPECT_EQ (crc32c (bytes.data(), 32), 0x46DD794Eu);
    for (int i = 0; i < 32; ++i)
        bytes[(size_t) i] = (juce::uint8) (31 - i);
    EXPECT_EQ (crc32c (bytes.data(), 32), 0x113FDB5Cu);
}

// The table form is the reference for the tests below, so it is tied to known values of its own.
TEST (Crc32c, TableFormMatchesKnownVectors)
{
    EXPECT_EQ (Tazu::Crc32c::table ("123456789", 9), 0xE3069283u);
    EXPECT_EQ (Tazu::Crc32c::table ("", 0), 0u);
}

TEST (Crc32c, EveryAlignmentAndLengthMatchesTheTableForm)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random (1234);
    // 53248 bytes; the furthest read ends at 15 + 40000 = 40015, inside the buffer.
    std::vector<juce::uint8> buffer (3 * 8192 * 2 + 4096);
    for (auto& b : buffer)
        b = (juce::uint8) random();

    // Lengths across the short and long stretches of the hardware form, at every start offset.
    const size_t lengths[] = { 1, 3, 7, 8, 9, 63, 255, 256, 767, 768, 769, 1000, 8191, 3 * 8192 - 1, 3 * 8192, 3 * 8192 + 777, 40000 };
    // Neighbouring lengths such as 767, 768, 769 and 24575, 24576 catch mistakes where one stretch
    // hands over to the next.
    for (size_t offset = 0; offset < 16; ++offset)
        for (const auto length : lengths)
        {
            const auto* p = buffer.data() + offset;
            const auto expected = Tazu::Crc32c::table (p, length);
            ASSERT_EQ (crc32c (p, (juce::uint32) length), expected) << "offset " << offset << " length " << length;
            // Without hardware support only crc32c itself is compared.
            if (Tazu::Crc32c::hasHardware())
            {
                ASSERT_EQ (Tazu::Crc32c::hardware (p, length), expected) << "offset " << offset << " length " << length;
            }
        }

    // A copy at another address gives the same checksum.
    juce::MemoryBlock block (buffer.data() + 5, 10000);
    EXPECT_EQ (crc32c (block), Tazu::Crc32c::table (buffer.data() + 5, 10000));
}

TEST (Crc32c, RandomBuffersMatchTheTableForm)
{
    std::mt19937 random (99);
    for (int round = 0; round < 200; ++round)
    {
        // Lengths run from 0 to 69999, beyond the 40000 of the fixed list, with start offsets 0 to
        // 7.
        const auto length = (size_t) (random() % 70000);
        const auto offset = (size_t) (random() % 8);
        std::vector<juce::uint8> buffer (length + offset);
        for (auto& b : buffer)
            b = (juce::uint8) random();
        ASSERT_EQ (crc32c (buffer.data() + offset, (juce::uint32) length), Tazu::Crc32c::table (buffer.data() + offset, length));
    }
}
