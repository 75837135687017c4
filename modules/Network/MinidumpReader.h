#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** Reads what the crash upload needs from a minidump file image. Any thread. */
struct MinidumpReader
{
    /** True when the image is a minidump ("MDMP", at least 32 bytes) with a module whose
        file version (major.minor.patch) equals the given text. Every offset is checked
        against the image's size; a dump with an entry out of range before a match is
        not selected. */
    static bool carriesVersion (const juce::MemoryBlock& image, const juce::String& version);
};

} // namespace Tazu
