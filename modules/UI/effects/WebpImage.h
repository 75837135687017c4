#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tazu
{

/** True when the bytes start like a WebP file ("RIFF" size "WEBP"). */
bool isWebP (const void* data, size_t size);

/** Decodes a WebP file into an ARGB image; a null image when it is not valid WebP. */
juce::Image decodeWebP (const void* data, size_t size);

/** Loads an image: WebP, PNG, JPEG and GIF here (damaged files give a null image; JUCE's
    own decoders are unsafe on damaged data); other formats through JUCE's.
    A null image when the data is no image. Any thread. */
juce::Image loadImage (const void* data, size_t size);
juce::Image loadImage (const juce::File& file);
juce::Image loadImage (juce::InputStream& stream);

} // namespace Tazu
