#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tazu
{

/** GIF decoding through giflib, which checks its input; JUCE's own GIF decoder writes past
    its buffers on damaged data. The first frame only, as JUCE's loader gives. Any thread. */
struct GifImage
{
    static bool isGif (const void* data, size_t size);

    /** An ARGB image of the first frame, or a null image when the data is no valid GIF. */
    static juce::Image decode (const void* data, size_t size);
};

} // namespace Tazu
