#include "Crc32cStream.h"

#include <Crc32c.h>

#include <array>

namespace Tazu
{
namespace
{
    constexpr juce::uint32 reflectedPolynomial = 0x82F63B78u;

    using Matrix = std::array<juce::uint32, 32>;

    juce::uint32 times (const Matrix& m, juce::uint32 v)
    {
        juce::uint32 sum = 0;
        for (size_t i = 0; v != 0; v >>= 1, ++i)
            if ((v & 1u) != 0)
                sum ^= m[i];
        return sum;
    }

    Matrix square (const Matrix& m)
    {
        Matrix out {};
        for (size_t n = 0; n < 32; ++n)
            out[n] = times (m, m[n]);
        return out;
    }

    // The operator that advances the bare CRC register over one zero byte.
    Matrix oneZeroByte()
    {
        Matrix odd {}; // one zero bit
        odd[0] = reflectedPolynomial;
        for (size_t n = 1; n < 32; ++n)
            odd[n] = 1u << (n - 1);

        const auto two = square (odd);
        const auto four = square (two);
        return square (four);
    }

    // An operator as four byte tables, so that applying it costs four look-ups.
    struct ByteTables
    {
        std::array<std::array<juce::uint32, 256>, 4> t {};

        void fill (const Matrix& m)
        {
            for (juce::uint32 b = 0; b < 256; ++b)
                for (int k = 0; k < 4; ++k)
                    t[(size_t) k][b] = times (m, b << (8 * k));
        }

        juce::uint32 apply (juce::uint32 v) const
        {
            return t[0][v & 0xFFu] ^ t[1][(v >> 8) & 0xFFu] ^ t[2][(v >> 16) & 0xFFu] ^ t[3][v >> 24];
        }
    };

    // The operators for 2^k zero bytes, k = 0..63, made once: any length is then the product
    // of the operators of its set bits (they commute), a few table look-ups in all.
    struct PowerTables
    {
        std::array<ByteTables, 64> powers;

        PowerTables()
        {
            auto m = oneZeroByte();
            for (auto& p : powers)
            {
                p.fill (m);
                m = square (m);
            }
        }
    };

    juce::uint32 advance (juce::uint32 crc, juce::uint64 bytes)
    {
        static const PowerTables tables;
        for (size_t k = 0; bytes != 0; ++k, bytes >>= 1)
            if ((bytes & 1u) != 0)
                crc = tables.powers[k].apply (crc);
        return crc;
    }
} // namespace

juce::uint32 Crc32cStream::combine (juce::uint32 crcA, juce::uint32 crcB, juce::uint64 lengthB)
{
    if (lengthB == 0)
        return crcA;
    return advance (crcA, lengthB) ^ crcB;
}

void Crc32cStream::update (const void* data, size_t length)
{
    if (length == 0)
        return;
    const auto piece = Crc32c::compute (data, length);
    crc = total == 0 ? piece : combine (crc, piece, length);
    total += length;
}

juce::uint32 Crc32cStream::ofStream (juce::InputStream& in, void* buffer, size_t bufferSize, juce::int64& bytesRead)
{
    Crc32cStream stream;
    bytesRead = 0;
    for (;;)
    {
        const auto n = in.read (buffer, (int) bufferSize);
        if (n <= 0)
            break;
        stream.update (buffer, (size_t) n);
        bytesRead += n;
    }
    return stream.value();
}

} // namespace Tazu
