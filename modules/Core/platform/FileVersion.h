#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{
/** The version words of a file's fixed file information (VS_FIXEDFILEINFO). Windows:
    GetFileVersionInfoW and VerQueryValueW of the root block. Linux: found by scanning the
    file for its signature 0xFEEF04BD and structure version 1.0, in fixed-size chunks. */
struct FixedFileVersion
{
    bool found = false;
    juce::uint32 fileVersionMS = 0;
    juce::uint32 fileVersionLS = 0;

    static FixedFileVersion read (const juce::File& file);
};
} // namespace Tazu
