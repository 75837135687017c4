/*
 * Computes file contents from a seed instead of storing them. seedFor turns product, name and
 * revision into the seed, fill makes the 64-bit words that cover a requested range, and crc runs
 * fill over a whole body block by block. A word depends only on the seed and its index, so
 * separately made ranges join up.
 */
#include "Bodies.h"
#include "Crc32c.h"

#include <cstring>
#include <vector>

namespace TazuService::Bodies
{

uint64_t mix (uint64_t x)
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

uint64_t hash (const std::string& text, uint64_t basis)
{
    uint64_t h = basis;
    for (unsigned char c : text)
    {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

uint64_t seedFor (int productId, const std::string& name, int revision)
{
    return mix (hash (name) ^ (static_cast<uint64_t> (static_cast<uint32_t> (productId)) << 20)
                ^ static_cast<uint64_t> (revision) * 0x5851f42d4c957f2dull);
}

void fill (uint64_t seed, uint64_t offset, uint8_t* out, size_t size)
{
    // Word i of the body is mix (seed + i); a range is cut from the words it touches.
    uint64_t word = offset / 8;
    // Offset 13 lies in word 1 with skip 5, so the first pass copies at most 3 bytes and later
    // passes start on word boundaries.
    size_t skip = offset % 8;
    while (size > 0)
    {
        uint64_t v = mix (seed + word);
        if (skip == 0 && size >= 8)
        {
            std::memcpy (out, &v, 8);
            out += 8;
            size -= 8;
        }
        else
        {
            uint8_t bytes[8];
            std::memcpy (bytes, &v, 8);
            size_t n = std::min<size_t> (8 - skip, size);
            std::memcpy (out, bytes + skip, n);
            out += n;
            size -= n;
            skip = 0;
        }
        ++word;
    }
}

uint32_t crc (uint64_t seed, uint64_t length)
{
    // Not a thread-local: MinGW would run its destructor after freeing its storage.
    std::vector<uint8_t> buffer (1 << 16);
    uint32_t c = 0;
    for (uint64_t offset = 0; offset < length;)
    {
        auto n = static_cast<size_t> (std::min<uint64_t> (buffer.size(), length - offset));
        fill (seed, offset, buffer.data(), n);
        // Passing the previous result back in chains the blocks into one checksum.
        c = crc32c (buffer.data(), n, c);
        offset += n;
    }
    return c;
}

} // namespace TazuService::Bodies
