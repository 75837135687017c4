#include "GifImage.h"

#include "ImageLimits.h"

#include <gif_lib.h>

#include <cstring>
#include <vector>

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

    struct GifCloser
    {
        void operator() (GifFileType* gif) const
        {
            int error = 0;
            DGifCloseFile (gif, &error);
        }
    };

    /** Skips the sub-blocks of an extension, keeping the transparent index of a graphic
        control block (the one before the frame applies to it). */
    bool readExtension (GifFileType* gif, int& transparent)
    {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension (gif, &code, &block) == GIF_ERROR)
            return false;

        GraphicsControlBlock control;
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr
            && DGifExtensionToGCB (block[0], block + 1, &control) == GIF_OK)
            transparent = control.TransparentColor;

        while (block != nullptr)
            if (DGifGetExtensionNext (gif, &block) == GIF_ERROR)
                return false;
        return true;
    }

    /** Reads the pixels of the frame whose descriptor was just read into the canvas. */
    bool readFrame (GifFileType* gif, int transparent, juce::Image& canvas)
    {
        const auto& desc = gif->Image;
        const auto* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        if (map == nullptr)
            return false;

        juce::Image::BitmapData pixels (canvas, juce::Image::BitmapData::writeOnly);
        std::vector<GifPixelType> line ((size_t) desc.Width);

        // Rows in the order they are stored: four passes when interlaced.
        static constexpr int interlacedStart[] = { 0, 4, 2, 1 }, interlacedStep[] = { 8, 8, 4, 2 };
        const int passes = desc.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass)
        {
            const int start = desc.Interlace ? interlacedStart[pass] : 0, step = desc.Interlace ? interlacedStep[pass] : 1;
            for (int y = start; y < desc.Height; y += step)
            {
                if (DGifGetLine (gif, line.data(), desc.Width) == GIF_ERROR)
                    return false;
                const int canvasY = desc.Top + y;
                if (canvasY < 0 || canvasY >= canvas.getHeight())
                    continue;
                for (int x = 0; x < desc.Width; ++x)
                {
                    const int canvasX = desc.Left + x;
                    const int index = line[(size_t) x];
                    if (canvasX < 0 || canvasX >= canvas.getWidth() || index == transparent || index >= map->ColorCount)
                        continue;
                    const auto& c = map->Colors[index];
                    pixels.setPixelColour (canvasX, canvasY, juce::Colour (c.Red, c.Green, c.Blue));
                }
            }
        }
        return true;
    }

    constexpr int maxEdge = 16384; // a canvas is also refused when one side alone is absurd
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
    std::unique_ptr<GifFileType, GifCloser> gif (DGifOpen (&source, readFromMemory, &error));
    if (gif == nullptr || gif->SWidth > maxEdge || gif->SHeight > maxEdge || ! isAllowedImageSize (gif->SWidth, gif->SHeight))
        return {};

    // Record by record up to the first frame: its descriptor is checked before any of its
    // pixels is read, and the frames after it are never decoded.
    int transparent = -1;
    for (;;)
    {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType (gif.get(), &type) == GIF_ERROR)
            return {};

        if (type == EXTENSION_RECORD_TYPE)
        {
            if (! readExtension (gif.get(), transparent))
                return {};
        }
        else if (type == IMAGE_DESC_RECORD_TYPE)
        {
            if (DGifGetImageDesc (gif.get()) == GIF_ERROR || ! isAllowedImageSize (gif->Image.Width, gif->Image.Height))
                return {};
            juce::Image canvas (juce::Image::ARGB, gif->SWidth, gif->SHeight, true);
            return readFrame (gif.get(), transparent, canvas) ? canvas : juce::Image();
        }
        else
        {
            return {}; // the end before any frame
        }
    }
}

} // namespace Tazu
