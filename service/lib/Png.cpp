/*
 * Draws pictures in memory, with no image library beyond zlib. The PNG path fills raw RGB rows,
 * deflates them as one block and wraps the result in chunks; the SVG path escapes the text and
 * sizes the drawing by its length.
 */
#include "Png.h"

#include <zlib.h>

#include <algorithm>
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

    // The length field counts the data alone, but the CRC covers the type and the data. That is
    // why the two are joined first. The type must have four characters.
    void chunk (std::string& png, const char* type, const std::string& data)
    {
        put32be (png, (uint32_t) data.size());
        std::string body = std::string (type, 4) + data;
        png += body;
        put32be (png, (uint32_t) crc32 (0, reinterpret_cast<const Bytef*> (body.data()), (uInt) body.size()));
    }
} // namespace

std::string makePng (uint32_t rgb, int width, int height)
{
    const int r0 = (rgb >> 16) & 0xff, g0 = (rgb >> 8) & 0xff, b0 = rgb & 0xff;
    std::vector<unsigned char> raw;
    // Each row takes three bytes per pixel plus one leading filter byte.
    raw.reserve ((size_t) (height * (width * 3 + 1)));
    // A square picture gets one disc; a wide one (a screenshot) a row of knobs.
    const int knobs = width > height ? 4 : 1;
    // For 300 x 200 there are four knobs of radius 300 / 12 = 25.
    const int r = knobs == 1 ? std::min (width, height) / 3 : width / (knobs * 3);
    const int cy = height / 2;
    for (int y = 0; y < height; ++y)
    {
        raw.push_back (0); // filter: none
        for (int x = 0; x < width; ++x)
        {
            // Runs from 60 in the top left corner to at most 199, so dividing by 200 below never
            // brightens a channel: 255 becomes 76 in that corner.
            const int shade = 60 + (x + y) * 140 / (width + height);
            // Centre of the column that x falls in: for width 300 and four knobs, x = 0 to 74
            // gives 37 and x = 75 gives 112.
            const int cx = (2 * (x * knobs / width) + 1) * width / (2 * knobs);
            const bool disc = (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r;
            auto mixc = [&] (int v)
            { return (unsigned char) (disc ? (v + 255) / 2 : v * shade / 200); };
            raw.push_back (mixc (r0));
            raw.push_back (mixc (g0));
            raw.push_back (mixc (b0));
        }
    }
    // compressBound gives the worst case; compress2 then stores the real length in len, and the
    // string is cut to it.
    uLongf len = compressBound ((uLong) raw.size());
    std::string z (len, '\0');
    compress2 (reinterpret_cast<Bytef*> (z.data()), &len, raw.data(), (uLong) raw.size(), 9);
    z.resize (len);

    std::string png ("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put32be (ihdr, (uint32_t) width);
    put32be (ihdr, (uint32_t) height);
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    ihdr += std::string ("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    chunk (png, "IHDR", ihdr);
    chunk (png, "IDAT", z);
    chunk (png, "IEND", {});
    return png;
}

std::string makeWordmarkSvg (const std::string& text)
{
    std::string escaped;
    for (char c : text)
        if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else if (c == '&')
            escaped += "&amp;";
        else
            escaped += c;
    // Allows 22 units per byte of text: four ASCII letters give 24 + 88 = 112.
    const int width = 24 + (int) text.size() * 22;
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string (width) + "\" height=\"48\" viewBox=\"0 0 "
           + std::to_string (width) + " 48\">\n"
           + "  <rect x=\"0\" y=\"40\" width=\"" + std::to_string (width) + "\" height=\"4\" fill=\"#e0e0e8\"/>\n"
           + "  <text x=\"0\" y=\"34\" font-family=\"Inter, sans-serif\" font-size=\"36\" font-weight=\"600\" fill=\"#e0e0e8\">"
           + escaped + "</text>\n</svg>\n";
}

} // namespace TazuService
