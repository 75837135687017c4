/*
 * Computes the checksum eight bytes at a time, with the processor's CRC instruction where a
 * run-time check finds it and with lookup tables otherwise. Both ways take and return the inverted
 * register, so the public function inverts on entry and exit.
 */
#include "Crc32c.h"

#include <array>
#include <cstring>

namespace TazuService
{

namespace
{
    using Table = std::array<std::array<uint32_t, 256>, 8>;

    // t[0][i] is the CRC step for byte i, and t[s][i] the same byte followed by s zero bytes. For
    // i = 128, seven shifts leave 1 and the eighth gives 0x82F63B78.
    Table makeTable()
    {
        Table t {};
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (size_t s = 1; s < 8; ++s)
                t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xff];
        return t;
    }

    uint32_t softwareCrc (uint32_t crc, const uint8_t* p, size_t n)
    {
        static const Table t = makeTable();
        while (n >= 8)
        {
            uint64_t v;
            std::memcpy (&v, p, 8);
            // The register covers the first four bytes, which are the low half of v on a
            // little-endian machine.
            v ^= crc;
            crc = t[7][v & 0xff] ^ t[6][(v >> 8) & 0xff] ^ t[5][(v >> 16) & 0xff] ^ t[4][(v >> 24) & 0xff]
                  ^ t[3][(v >> 32) & 0xff] ^ t[2][(v >> 40) & 0xff] ^ t[1][(v >> 48) & 0xff] ^ t[0][v >> 56];
            p += 8;
            n -= 8;
        }
        while (n--)
            crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xff];
        return crc;
    }

#if defined(__x86_64__)
    // The attribute enables SSE 4.2 for this function alone, so call it only after
    // hasHardwareCrc() returned true.
    __attribute__ ((target ("sse4.2"))) uint32_t hardwareCrc (uint32_t crc, const uint8_t* p, size_t n)
    {
        uint64_t c = crc;
        while (n >= 8)
        {
            uint64_t v;
            std::memcpy (&v, p, 8);
            c = __builtin_ia32_crc32di (c, v);
            p += 8;
            n -= 8;
        }
        auto c32 = static_cast<uint32_t> (c);
        while (n--)
            c32 = __builtin_ia32_crc32qi (c32, *p++);
        return c32;
    }

    bool hasHardwareCrc()
    {
        static const bool has = __builtin_cpu_supports ("sse4.2");
        return has;
    }
#endif
} // namespace

uint32_t crc32c (const void* data, size_t size, uint32_t previous)
{
    // Undoes the final inversion of the previous call, so data can be summed in pieces; a size of
    // 0 returns previous unchanged.
    auto crc = ~previous;
    auto* p = static_cast<const uint8_t*> (data);
#if defined(__x86_64__)
    if (hasHardwareCrc())
        return ~hardwareCrc (crc, p, size);
#endif
    return ~softwareCrc (crc, p, size);
}

} // namespace TazuService
