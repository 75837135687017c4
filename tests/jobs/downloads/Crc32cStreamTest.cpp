/*
 * Checks that a checksum built up piece by piece equals the one computed over the whole block,
 * first with direct updates and then while reading an input stream through a small buffer.
 */
#include <Crc32c.h>
#include <Crc32cStream.h>

#include <gtest/gtest.h>

TEST (Crc32cStream, PiecesOfAnySizeGiveTheWholeBlockChecksum)
{
    juce::MemoryBlock data (3 * 1024 * 1024 + 13);
    juce::Random random (42);
    random.fillBitsRandomly (data.getData(), data.getSize());
    const auto* bytes = static_cast<const char*> (data.getData());
    const auto whole = Tazu::Crc32c::table (bytes, data.getSize());

    // None of 7, 4096, 65537 and 1 MiB divides the odd length of 3145741 bytes, so those runs end
    // with a shorter piece.
    for (const size_t piece : { (size_t) 1, (size_t) 7, (size_t) 4096, (size_t) 65537, (size_t) 1 << 20, data.getSize() })
    {
        SCOPED_TRACE (piece);
        Tazu::Crc32cStream stream;
        for (size_t at = 0; at < data.getSize(); at += piece)
            stream.update (bytes + at, std::min (piece, data.getSize() - at));
        EXPECT_EQ (stream.value(), whole);
        EXPECT_EQ (stream.length(), data.getSize());
    }

    // The standard check value of CRC-32C.
    Tazu::Crc32cStream check;
    check.update ("12345", 5);
    check.update ("6789", 4);
    EXPECT_EQ (check.value(), 0xE3069283u);

    Tazu::Crc32cStream empty;
    EXPECT_EQ (empty.value(), 0u);
}

TEST (Crc32cStream, ReadsAStreamInPieces)
{
    juce::MemoryBlock data (100000);
    juce::Random (3).fillBitsRandomly (data.getData(), data.getSize());
    juce::MemoryInputStream in (data, false);
    // 100000 bytes make 100 full buffers of 999 and a last one of 100.
    char buffer[999];
    juce::int64 read = 0;
    EXPECT_EQ (Tazu::Crc32cStream::ofStream (in, buffer, sizeof (buffer), read), crc32c (data));
    EXPECT_EQ (read, 100000);
}
