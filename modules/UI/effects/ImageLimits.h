#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** The largest picture any decoder here makes (64 Mi pixels, 256 MiB as ARGB). Every
    format checks the size its header claims against it before it decodes or allocates. */
constexpr juce::uint64 maxImagePixels = (juce::uint64) 1 << 26;

/** Whether a picture of width x height may be decoded. */
constexpr bool isAllowedImageSize (juce::int64 width, juce::int64 height)
{
    return width > 0 && height > 0 && (juce::uint64) width * (juce::uint64) height <= maxImagePixels;
}

} // namespace Tazu
