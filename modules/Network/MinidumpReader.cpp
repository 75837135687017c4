/*
 * Looks for a module of a given version in a crash dump held in memory. carriesVersion steps
 * through the stream directory to the module list and reads its records through Reader, which
 * joins bytes by hand, so neither alignment nor the host's byte order matters. Reader's u32 checks
 * nothing itself: the caller must have tested the range first.
 */
#include "MinidumpReader.h"

namespace Tazu
{

namespace
{
    struct Reader
    {
        const juce::MemoryBlock& image;

        bool has (juce::uint64 offset, juce::uint64 size) const
        {
            // Subtracting on the right avoids a sum that could wrap around for large values.
            return offset <= image.getSize() && size <= image.getSize() - offset;
        }

        juce::uint32 u32 (juce::uint64 offset) const
        {
            auto* p = static_cast<const juce::uint8*> (image.getData()) + offset;
            return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
        }
    };
} // namespace

bool MinidumpReader::carriesVersion (const juce::MemoryBlock& image, const juce::String& version)
{
    const Reader r { image };
    if (image.getSize() < 32 || r.u32 (0) != 0x504D444Du)
        return false;

    const juce::uint64 streamCount = r.u32 (8);
    const juce::uint64 directory = r.u32 (12);

    for (juce::uint64 i = 0; i < streamCount; ++i)
    {
        const auto entry = directory + i * 12;
        if (! r.has (entry, 12))
            return false;

        if (r.u32 (entry) != 4) // module list
            continue;

        const juce::uint64 listOffset = r.u32 (entry + 8);
        if (! r.has (listOffset, 4))
            return false;

        const juce::uint64 modules = r.u32 (listOffset);
        // The count comes from 32 bits, so the product cannot overflow 64.
        if (! r.has (listOffset + 4, modules * 108))
            return false;

        for (juce::uint64 m = 0; m < modules; ++m)
        {
            const auto record = listOffset + 4 + m * 108;
            const juce::uint64 nameRva = r.u32 (record + 20);
            if (! r.has (nameRva, 4) || ! r.has (nameRva + 4, r.u32 (nameRva)))
                return false;

            const auto ms = r.u32 (record + 32);
            const auto ls = r.u32 (record + 36);
            // With ms 0x00020005 and ls 0x00010007 the text is "2.5.1"; the low half of ls is left
            // out.
            const auto text = juce::String (ms >> 16) + "." + juce::String (ms & 0xFFFF) + "." + juce::String (ls >> 16);
            if (text == version)
                return true;
        }
    }
    return false;
}

} // namespace Tazu
