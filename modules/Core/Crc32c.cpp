/*
 * Computes CRC-32C in two interchangeable ways: by tables built at compile time, eight bytes a
 * step, or by the processor's CRC32 instruction on three streams that are then joined. Both start
 * from all ones and invert the final register, so they give the same value, and compute chooses
 * between them at run time. Outside x86-64 the hardware entry point runs the table form.
 */
#include "Crc32c.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <nmmintrin.h>
#define TAZU_CRC32C_X86 1
#else
#define TAZU_CRC32C_X86 0
#endif

namespace Tazu::Crc32c
{
namespace
{
    constexpr juce::uint32 reflectedPolynomial = 0x82F63B78u;

    using Tables = std::array<std::array<juce::uint32, 256>, 8>;

    constexpr Tables makeTables()
    {
        Tables t {};
        for (juce::uint32 i = 0; i < 256; ++i)
        {
            auto crc = i;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1u) != 0 ? (crc >> 1) ^ reflectedPolynomial : crc >> 1;
            t[0][i] = crc;
        }
        // t[0][i] is the effect of byte i on the register, and t[k][i] that of the same byte
        // followed by k zero bytes. Each table is derived from the one before, so k must ascend.
        for (size_t k = 1; k < 8; ++k)
            for (size_t i = 0; i < 256; ++i)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
        return t;
    }

    constexpr Tables tables = makeTables();
    // Entry 128 can be checked by hand: seven shifts bring it down to 1, and the eighth shifts
    // that bit out and leaves the polynomial itself.
    static_assert (tables[0][1] == 0xF26B8303u && tables[0][128] == 0x82F63B78u);

    inline juce::uint32 readLittleEndian32 (const juce::uint8* p)
    {
        return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
    }

#if TAZU_CRC32C_X86
    // Shifting a CRC register over a run of zero bytes is a linear map; three streams
    // of one run length are combined with these 4 x 256 tables of that map.
    using ShiftTable = std::array<std::array<juce::uint32, 256>, 4>;

    // Bit n of the vector selects matrix[n], and addition is XOR: vector 5 gives matrix[0] ^
    // matrix[2].
    juce::uint32 gf2MatrixTimes (const juce::uint32* matrix, juce::uint32 vector)
    {
        juce::uint32 sum = 0;
        for (; vector != 0; vector >>= 1, ++matrix)
            if ((vector & 1u) != 0)
                sum ^= *matrix;
        return sum;
    }

    // Applies the operator to itself, which doubles the run of zeros it stands for. The two arrays
    // must differ, because matrix is still read while square is written.
    void gf2MatrixSquare (juce::uint32* square, const juce::uint32* matrix)
    {
        for (int n = 0; n < 32; ++n)
            square[n] = gf2MatrixTimes (matrix, matrix[n]);
    }

    // Operator for a power-of-two number of zero bytes.
    ShiftTable makeShiftTable (size_t zeroBytes)
    {
        juce::uint32 even[32], odd[32];
        // The operator for one zero bit: bit 0 drops out and brings in the polynomial, while bit n
        // moves to n - 1.
        odd[0] = reflectedPolynomial;
        juce::uint32 row = 1;
        for (int n = 1; n < 32; ++n, row <<= 1)
            odd[n] = row;

        gf2MatrixSquare (even, odd); // two zero bits
        gf2MatrixSquare (odd, even); // four zero bits

        const juce::uint32* op = nullptr;
        for (;;)
        {
            // The first squaring here turns four zero bits into eight, one zero byte, and each
            // later one doubles that. For 256 the count reaches zero after nine squarings, at 2^8
            // bytes, with the result in even; for 8192 it takes fourteen and ends in odd.
            gf2MatrixSquare (even, odd);
            zeroBytes >>= 1;
            if (zeroBytes == 0)
            {
                op = even;
                break;
            }
            gf2MatrixSquare (odd, even);
            zeroBytes >>= 1;
            if (zeroBytes == 0)
            {
                op = odd;
                break;
            }
        }

        ShiftTable table {};
        // The map is linear, so the register can be split into its four bytes and their separate
        // results XORed, which makes a shift four lookups.
        for (juce::uint32 n = 0; n < 256; ++n)
            for (int k = 0; k < 4; ++k)
                table[(size_t) k][n] = gf2MatrixTimes (op, n << (8 * k));
        return table;
    }

    inline juce::uint32 shift (const ShiftTable& table, juce::uint32 crc)
    {
        return table[0][crc & 0xFFu] ^ table[1][(crc >> 8) & 0xFFu] ^ table[2][(crc >> 16) & 0xFFu] ^ table[3][crc >> 24];
    }

    // A run must be a power of two for makeShiftTable and a multiple of 8 for the loop in
    // threeWay. One pass takes three runs: 24576 bytes or 768.
    constexpr size_t longRun = 8192;
    constexpr size_t shortRun = 256;

    const ShiftTable& longShift()
    {
        static const ShiftTable t = makeShiftTable (longRun);
        return t;
    }

    const ShiftTable& shortShift()
    {
        static const ShiftTable t = makeShiftTable (shortRun);
        return t;
    }

    inline juce::uint64 load64 (const juce::uint8* p)
    {
        juce::uint64 v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    // Three independent streams of one run length hide the instruction's latency.
    __attribute__ ((target ("sse4.2"))) void threeWay (juce::uint64& crc0, const juce::uint8*& next, size_t& length, size_t run, const ShiftTable& table)
    {
        while (length >= run * 3)
        {
            // The first stream carries the register so far; the other two start at zero because
            // their contributions are XORed in afterwards.
            juce::uint64 crc1 = 0, crc2 = 0;
            const auto* end = next + run;
            do
            {
                crc0 = _mm_crc32_u64 (crc0, load64 (next));
                crc1 = _mm_crc32_u64 (crc1, load64 (next + run));
                crc2 = _mm_crc32_u64 (crc2, load64 (next + 2 * run));
                next += 8;
            } while (next < end);
            // Moves the first stream over one run of zeros and adds the second, then moves both
            // over another run and adds the third. The first is thus shifted twice and the second
            // once, matching the bytes that follow them.
            crc0 = shift (table, (juce::uint32) crc0) ^ (juce::uint32) crc1;
            crc0 = shift (table, (juce::uint32) crc0) ^ (juce::uint32) crc2;
            // The inner loop has already advanced by one run, so two are left to skip.
            next += 2 * run;
            length -= 3 * run;
        }
    }

    __attribute__ ((target ("sse4.2"))) juce::uint32 hardwareImpl (const juce::uint8* next, size_t length)
    {
        juce::uint64 crc0 = 0xFFFFFFFFu;

        while (length > 0 && (reinterpret_cast<uintptr_t> (next) & 7u) != 0)
        {
            crc0 = _mm_crc32_u8 ((juce::uint32) crc0, *next++);
            --length;
        }

        // Longest runs go first and each stage leaves its remainder to the next. From an aligned
        // start, 30000 bytes take one long pass, seven short passes, then six 8-byte steps.
        threeWay (crc0, next, length, longRun, longShift());
        threeWay (crc0, next, length, shortRun, shortShift());

        for (; length >= 8; length -= 8, next += 8)
            crc0 = _mm_crc32_u64 (crc0, load64 (next));
        for (; length > 0; --length)
            crc0 = _mm_crc32_u8 ((juce::uint32) crc0, *next++);

        return (juce::uint32) crc0 ^ 0xFFFFFFFFu;
    }
#endif
} // namespace

juce::uint32 table (const void* data, size_t length)
{
    const auto& t = tables;
    auto* p = static_cast<const juce::uint8*> (data);
    juce::uint32 crc = 0xFFFFFFFFu;

    while (length > 0 && (reinterpret_cast<uintptr_t> (p) & 3u) != 0)
    {
        crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFFu];
        --length;
    }

    for (; length >= 8; length -= 8, p += 8)
    {
        crc ^= readLittleEndian32 (p);
        // The first four bytes are already mixed into crc. The earliest byte has seven more behind
        // it in this step and so uses t[7]; the last uses t[0].
        crc = t[7][crc & 0xFFu] ^ t[6][(crc >> 8) & 0xFFu] ^ t[5][(crc >> 16) & 0xFFu] ^ t[4][crc >> 24]
              ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }

    for (; length > 0; --length)
        crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFFu];

    return crc ^ 0xFFFFFFFFu;
}

bool hasHardware()
{
#if TAZU_CRC32C_X86
    static const bool present = __builtin_cpu_supports ("sse4.2");
    return present;
#else
    return false;
#endif
}

juce::uint32 hardware (const void* data, size_t length)
{
#if TAZU_CRC32C_X86
    return hardwareImpl (static_cast<const juce::uint8*> (data), length);
#else
    return table (data, length);
#endif
}

juce::uint32 compute (const void* data, size_t length)
{
    // Both forms would give 0 here as well, since the starting value and the final inversion
    // cancel out.
    if (length == 0)
        return 0;
    return hasHardware() ? hardware (data, length) : table (data, length);
}
} // namespace Tazu::Crc32c

juce::uint32 crc32c (const juce::MemoryBlock& block)
{
    // The whole block, even one of 4 GiB or more.
    return Tazu::Crc32c::compute (block.getData(), block.getSize());
}

juce::uint32 crc32c (const void* data, juce::uint32 length)
{
    return data == nullptr ? 0 : Tazu::Crc32c::compute (data, length);
}
