#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tazu
{

/** A typeface made from the bytes of a font file held in memory (the embedded faces).

    The face is read through FreeType directly, on every system: on Linux the framework's
    own way to make a typeface from memory first builds its list of the system's fonts,
    which opens every font file of every font folder, although a face from memory needs
    none of them; on Windows the framework's typeface names the weights apart. The glyph
    outlines, advances, kerning and metrics are read exactly as the framework reads them
    through FreeType on Linux.

    The bytes are copied, unless bytesLiveForTheProcess says they stay valid as long as
    the process runs (embedded resources): the face then reads them in place.

    Null when the bytes hold no readable face. Made on any thread; glyphs load on first
    use, like the framework's typefaces. */
juce::Typeface::Ptr createTypefaceFromFontData (const void* data, size_t size, bool bytesLiveForTheProcess = false);

} // namespace Tazu
