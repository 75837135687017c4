#include "GifImage.h"

#include <gif_lib.h>

#include <cstring>

namespace Tazu
{

namespace
{
    struct Source
    {
        const unsigned char* data;
        size_t size;
        size_t position = 0;
    };

    int readFromMemory (GifFileType* gif, GifByteType* target, int length)
    {
        auto& source = *static_cast<Source*> (gif->UserData);
        const auto available = source.size - source.position;
        const auto count = std::min (available, (size_t) std::max (length, 0));
        std::memcpy (target, source.data + source.position, count);
        source.position += count;
        return (int) count;
    }

    constexpr int maxEdge = 16384; // refuse absurd canvases before allocating them
} // namespace

bool GifImage::isGif (const void* data, size_t size)
{
    return data != nullptr && size >= 6
           && (std::memcmp (data, "GIF87a", 6) == 0 || std::memcmp (data, "GIF89a", 6) == 0);
}

juce::Image GifImage::decode (const void* data, size_t size)
{
    if (! isGif (data, size))
        return {};

    Source source { static_cast<const unsigned char*> (data), size };
    int error = 0;
    auto* gif = DGifOpen (&source, readFromMemory, &error);
    if (gif == nullptr)
        return {};

    juce::Image result;
    if (DGifSlurp (gif) == GIF_OK && gif->ImageCount > 0
        && gif->SWidth > 0 && gif->SHeight > 0 && gif->SWidth <= maxEdge && gif->SHeight <= maxEdge)
    {
        const auto& frame = gif->SavedImages[0];
        const auto& desc = frame.ImageDesc;
        const auto* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;

        int transparent = -1;
        for (int i = 0; i < frame.ExtensionBlockCount; ++i)
        {
            GraphicsControlBlock control;
            const auto& block = frame.ExtensionBlocks[i];
            if (block.Function == GRAPHICS_EXT_FUNC_CODE
                && DGifExtensionToGCB (block.ByteCount, block.Bytes, &control) == GIF_OK)
                transparent = control.TransparentColor;
        }

        if (map != nullptr && frame.RasterBits != nullptr && desc.Width > 0 && desc.Height > 0)
        {
            result = juce::Image (juce::Image::ARGB, gif->SWidth, gif->SHeight, true);
            juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < desc.Height; ++y)
            {
                const int canvasY = desc.Top + y;
                if (canvasY < 0 || canvasY >= gif->SHeight)
                    continue;
                for (int x = 0; x < desc.Width; ++x)
                {
                    const int canvasX = desc.Left + x;
                    if (canvasX < 0 || canvasX >= gif->SWidth)
                        continue;
                    const int index = frame.RasterBits[(size_t) y * (size_t) desc.Width + (size_t) x];
                    if (index == transparent || index >= map->ColorCount)
                        continue;
                    const auto& c = map->Colors[index];
                    pixels.setPixelColour (canvasX, canvasY, juce::Colour (c.Red, c.Green, c.Blue));
                }
            }
        }
    }

    DGifCloseFile (gif, &error);
    return result;
}

} // namespace Tazu
