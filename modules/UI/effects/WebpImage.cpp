#include "WebpImage.h"

#include "GifImage.h"
#include "ImageLimits.h"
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

    // The size comes from the header, before anything is allocated. An animation's canvas
    // may claim up to 2^24 x 2^24 pixels, and the still decoder below refuses animations.
    WebPBitstreamFeatures features;
    if (WebPGetFeatures (static_cast<const uint8_t*> (data), size, &features) != VP8_STATUS_OK
        || features.has_animation != 0 || ! isAllowedImageSize (features.width, features.height))
        return {};
    const int width = features.width, height = features.height;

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
