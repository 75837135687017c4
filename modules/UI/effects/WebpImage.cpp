#include "WebpImage.h"

#include "GifImage.h"
#include "PngJpegImage.h"

#include <webp/decode.h>

#include <cstring>

namespace Tazu
{

bool isWebP (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    return data != nullptr && size >= 12 && std::memcmp (bytes, "RIFF", 4) == 0 && std::memcmp (bytes + 8, "WEBP", 4) == 0;
}

juce::Image decodeWebP (const void* data, size_t size)
{
    if (! isWebP (data, size))
        return {};

    int width = 0, height = 0;
    if (WebPGetInfo (static_cast<const uint8_t*> (data), size, &width, &height) == 0 || width <= 0 || height <= 0)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, false);
    juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);

    // JUCE keeps ARGB pixels as B, G, R, A bytes in memory on little-endian machines.
    const auto bufferSize = (size_t) bitmap.lineStride * (size_t) height;
    if (WebPDecodeBGRAInto (static_cast<const uint8_t*> (data), size, bitmap.data, bufferSize, bitmap.lineStride)
        == nullptr)
        return {};

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<juce::PixelARGB*> (bitmap.getPixelPointer (x, y))->premultiply();

    return image;
}

juce::Image loadImage (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    if (isWebP (data, size))
        return decodeWebP (data, size);
    if (PngJpegImage::isPng (data, size))
        return PngJpegImage::decodePng (data, size);
    if (PngJpegImage::isJpeg (data, size))
        return PngJpegImage::decodeJpeg (data, size);
    if (size >= 3 && std::memcmp (data, "GIF", 3) == 0)
        return GifImage::decode (data, size); // never JUCE's decoder, which overruns on damaged data
    return juce::ImageFileFormat::loadFrom (data, size);
}

juce::Image loadImage (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return {};
    return loadImage (bytes.getData(), bytes.getSize());
}

juce::Image loadImage (juce::InputStream& stream)
{
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes);
    return loadImage (bytes.getData(), bytes.getSize());
}

} // namespace Tazu
