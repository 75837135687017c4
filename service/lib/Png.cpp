#include "Png.h"

#include <zlib.h>

#include <vector>

namespace TazuService
{

namespace
{
    void put32be (std::string& s, uint32_t v)
    {
        for (int i = 3; i >= 0; --i)
            s += static_cast<char> ((v >> (8 * i)) & 0xff);
    }

    void chunk (std::string& png, const char* type, const std::string& data)
    {
        put32be (png, (uint32_t) data.size());
        std::string body = std::string (type, 4) + data;
        png += body;
        put32be (png, (uint32_t) crc32 (0, reinterpret_cast<const Bytef*> (body.data()), (uInt) body.size()));
    }
} // namespace

std::string makePng (uint32_t rgb, int size)
{
    const int r0 = (rgb >> 16) & 0xff, g0 = (rgb >> 8) & 0xff, b0 = rgb & 0xff;
    std::vector<unsigned char> raw;
    raw.reserve ((size_t) (size * (size * 3 + 1)));
    const int c = size / 2, radius2 = (size / 3) * (size / 3);
    for (int y = 0; y < size; ++y)
    {
        raw.push_back (0); // filter: none
        for (int x = 0; x < size; ++x)
        {
            const int shade = 60 + (x + y) * 140 / (2 * size);
            const bool disc = (x - c) * (x - c) + (y - c) * (y - c) < radius2;
            auto mixc = [&] (int v)
            { return (unsigned char) (disc ? (v + 255) / 2 : v * shade / 200); };
            raw.push_back (mixc (r0));
            raw.push_back (mixc (g0));
            raw.push_back (mixc (b0));
        }
    }
    uLongf len = compressBound ((uLong) raw.size());
    std::string z (len, '\0');
    compress2 (reinterpret_cast<Bytef*> (z.data()), &len, raw.data(), (uLong) raw.size(), 9);
    z.resize (len);

    std::string png ("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put32be (ihdr, (uint32_t) size);
    put32be (ihdr, (uint32_t) size);
    ihdr += std::string ("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    chunk (png, "IHDR", ihdr);
    chunk (png, "IDAT", z);
    chunk (png, "IEND", {});
    return png;
}

} // namespace TazuService
