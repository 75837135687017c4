#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tazu
{

/** PNG and JPEG decoding that survives damaged files. JUCE's own loaders, built against
    the system's libpng and libjpeg, return into the libraries after a decoding error,
    which crashes the process on the first corrupt byte. Any thread. */
struct PngJpegImage
{
    /** Bytes that JUCE's loaders would take as PNG or as JPEG. */
    static bool isPng (const void* data, size_t size);
    static bool isJpeg (const void* data, size_t size);

    /** An ARGB image, or a null image when the data is no complete, valid PNG. */
    static juce::Image decodePng (const void* data, size_t size);
    /** An RGB image, or a null image when the data is no valid JPEG. */
    static juce::Image decodeJpeg (const void* data, size_t size);
};

} // namespace Tazu
