// Pictures from the network are refused from their headers when they are larger than the
// decoders' pixel cap, in every format, before any of their pixels is decoded.

#include "effects/ImageLimits.h"
#include "effects/WebpImage.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <webp/encode.h>

#include <cstring>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

void le16 (Bytes& b, unsigned v)
{
    b.push_back ((unsigned char) v);
    b.push_back ((unsigned char) (v >> 8));
}

void le24 (Bytes& b, unsigned v)
{
    le16 (b, v);
    b.push_back ((unsigned char) (v >> 16));
}

void le32 (Bytes& b, unsigned v)
{
    le24 (b, v);
    b.push_back ((unsigned char) (v >> 24));
}

void append (Bytes& b, const char* text)
{
    b.insert (b.end(), text, text + std::strlen (text));
}

/** The LZW data of a frame whose pixels all have colour index 0, with a code size of 2:
    runs of growing length, a clear code when the table is full. Small even for billions
    of pixels, and every decoder has to expand it in full. */
Bytes uniformLzw (juce::uint64 pixels)
{
    Bytes packed;
    juce::uint32 buffer = 0;
    int bitsInBuffer = 0;
    auto put = [&] (int code, int width)
    {
        buffer |= (juce::uint32) code << bitsInBuffer;
        for (bitsInBuffer += width; bitsInBuffer >= 8; bitsInBuffer -= 8, buffer >>= 8)
            packed.push_back ((unsigned char) buffer);
    };

    constexpr int clear = 4, end = 5, first = 6;
    int width = 3, next = first;
    juce::uint64 longest = 1, left = pixels;
    put (clear, width);
    while (left > 0)
    {
        const auto run = std::min (longest, left);
        left -= run;
        put (run == 1 ? 0 : first + (int) (run - 2), width);
        if (left == 0)
            break;
        if (next < 4096)
        {
            if (next == (1 << width))
                ++width;
            ++next;
            ++longest;
        }
        else
        {
            put (clear, width);
            width = 3;
            next = first;
            longest = 1;
        }
    }
    put (end, width);
    if (bitsInBuffer > 0)
        packed.push_back ((unsigned char) buffer);

    Bytes blocks { 2 };
    for (size_t at = 0; at < packed.size(); at += 255)
    {
        const auto count = std::min<size_t> (255, packed.size() - at);
        blocks.push_back ((unsigned char) count);
        blocks.insert (blocks.end(), packed.begin() + (long) at, packed.begin() + (long) (at + count));
    }
    blocks.push_back (0);
    return blocks;
}

struct Frame
{
    unsigned width, height;
    bool damaged = false; // data cut short
};

/** A GIF with a two-colour table (red, blue) and frames of colour 0 at the top left. */
Bytes gif (unsigned screenWidth, unsigned screenHeight, const std::vector<Frame>& frames)
{
    Bytes b;
    append (b, "GIF89a");
    le16 (b, screenWidth);
    le16 (b, screenHeight);
    b.insert (b.end(), { 0x80, 0, 0, 0xff, 0, 0, 0, 0, 0xff });
    for (const auto& f : frames)
    {
        b.push_back (0x2c);
        le16 (b, 0);
        le16 (b, 0);
        le16 (b, f.width);
        le16 (b, f.height);
        b.push_back (0);
        auto data = uniformLzw ((juce::uint64) f.width * f.height);
        if (f.damaged)
            data.resize (data.size() / 2);
        b.insert (b.end(), data.begin(), data.end());
    }
    b.push_back (0x3b);
    return b;
}

/** A lossless WebP of one colour whose header is then made to claim width x height: the
    pixels of a uniform picture cost no bits, so it decodes at any size. */
Bytes uniformWebP (unsigned width, unsigned height)
{
    std::vector<unsigned char> rgba (16 * 16 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = 200, rgba[i + 3] = 255;
    uint8_t* out = nullptr;
    const auto size = WebPEncodeLosslessRGBA (rgba.data(), 16, 16, 16 * 4, &out);
    Bytes b (out, out + size);
    WebPFree (out);

    // "RIFF" size "WEBP" "VP8L" size, then the signature byte and 14 bits each of
    // width - 1 and height - 1.
    juce::uint32 bits = (juce::uint32) b[21] | (juce::uint32) b[22] << 8 | (juce::uint32) b[23] << 16 | (juce::uint32) b[24] << 24;
    bits = (bits & ~0x0fffffffu) | (width - 1) | (height - 1) << 14;
    for (int i = 0; i < 4; ++i)
        b[(size_t) (21 + i)] = (unsigned char) (bits >> (8 * i));
    return b;
}

/** The extended header of an animation claiming a canvas of width x height, with an
    animation chunk and no frame. */
Bytes animatedWebPHeader (unsigned width, unsigned height)
{
    Bytes b;
    append (b, "RIFF");
    le32 (b, 0);
    append (b, "WEBPVP8X");
    le32 (b, 10);
    b.insert (b.end(), { 0x02, 0, 0, 0 });
    le24 (b, width - 1);
    le24 (b, height - 1);
    append (b, "ANIM");
    le32 (b, 6);
    b.insert (b.end(), 6, 0);
    const auto riffSize = (unsigned) b.size() - 8;
    for (int i = 0; i < 4; ++i)
        b[(size_t) (4 + i)] = (unsigned char) (riffSize >> (8 * i));
    return b;
}
} // namespace

TEST (PictureLimits, EveryFormatRefusesPicturesOverTheCapFromItsHeader)
{
    // 8193 x 8193 is the first square over the cap.
    ASSERT_FALSE (Tazu::isAllowedImageSize (8193, 8193));
    ASSERT_TRUE (Tazu::isAllowedImageSize (8192, 8192));

    const struct
    {
        const char* name;
        Bytes bytes;
        int width; // 0: refused
    } cases[] = {
        { "lossless WebP within the cap", uniformWebP (300, 200), 300 },
        { "lossless WebP of 8193 x 8193", uniformWebP (8193, 8193), 0 },
        { "lossless WebP of 16383 x 16383", uniformWebP (16383, 16383), 0 },
        { "animated WebP claiming 9895956 x 97", animatedWebPHeader (9895956, 97), 0 },
        { "GIF within the cap", gif (300, 200, { { 300, 200 } }), 300 },
        { "GIF screen of 8193 x 8192", gif (8193, 8192, { { 1, 1 } }), 0 },
        { "GIF of 1 x 1 with three frames of 20000 x 20000", gif (1, 1, { { 20000, 20000 }, { 20000, 20000 }, { 20000, 20000 } }), 0 },
        { "GIF of 1 x 1 with a frame of 8193 x 8193", gif (1, 1, { { 8193, 8193 } }), 0 },
        // Only the first frame is read: a damaged or oversized later one changes nothing.
        { "GIF whose second frame is damaged and over the cap", gif (4, 4, { { 4, 4 }, { 20000, 20000, true } }), 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = Tazu::loadImage (c.bytes.data(), c.bytes.size());
        if (c.width == 0)
        {
            EXPECT_FALSE (image.isValid());
            continue;
        }
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        const auto corner = image.getPixelAt (0, 0);
        EXPECT_GT (corner.getRed(), 190);
        EXPECT_EQ (corner.getBlue(), 0);
        EXPECT_EQ (corner.getAlpha(), 255);
    }
}

TEST (PictureLimits, InterlacedGifRowsLandWhereTheyBelong)
{
    // 1 x 5, interlaced (giflib's encoder takes the rows in stored order: 0, 4, 2, 1, 3).
    // From the top the picture reads red, blue, red, blue, blue.
    Bytes b;
    auto write = [] (GifFileType* file, const GifByteType* data, int length)
    {
        auto& out = *static_cast<Bytes*> (file->UserData);
        out.insert (out.end(), data, data + length);
        return length;
    };
    int error = 0;
    auto* file = EGifOpen (&b, write, &error);
    ASSERT_NE (file, nullptr);
    GifColorType colours[] = { { 255, 0, 0 }, { 0, 0, 255 } };
    auto* map = GifMakeMapObject (2, colours);
    EXPECT_EQ (EGifPutScreenDesc (file, 1, 5, 1, 0, map), GIF_OK);
    EXPECT_EQ (EGifPutImageDesc (file, 0, 0, 1, 5, true, nullptr), GIF_OK);
    for (GifPixelType row : { 0, 1, 0, 1, 1 })
        EXPECT_EQ (EGifPutLine (file, &row, 1), GIF_OK);
    EXPECT_EQ (EGifCloseFile (file, &error), GIF_OK);
    GifFreeMapObject (map);

    const auto image = Tazu::loadImage (b.data(), b.size());
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getHeight(), 5);
    const bool blue[] = { false, true, false, true, true };
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ (image.getPixelAt (0, y).getBlue() == 255, blue[y]) << "row " << y;
}
