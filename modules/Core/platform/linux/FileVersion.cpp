#include "FileVersion.h"

#include <cstring>
#include <vector>

namespace Tazu
{
namespace
{
    // The signature and the structure version 1.0 that every fixed file info carries; the
    // signature alone also turns up in code and data (for example where a program checks it).
    constexpr juce::uint8 signature[] = { 0xBD, 0x04, 0xEF, 0xFE, 0x00, 0x00, 0x01, 0x00 };
    // signature, structure version, file version MS, file version LS
    constexpr size_t neededBytes = 16;
    constexpr size_t chunkSize = 64 * 1024;

    juce::uint32 littleEndian32 (const juce::uint8* p)
    {
        return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
    }
} // namespace

FixedFileVersion FixedFileVersion::read (const juce::File& file)
{
    FixedFileVersion result;
    juce::FileInputStream in (file);
    if (! in.openedOk() || file.isDirectory())
        return result;

    // Each chunk keeps the last neededBytes - 1 bytes of the previous one, so a
    // structure that straddles two reads is still seen whole.
    std::vector<juce::uint8> buffer (chunkSize + neededBytes);
    size_t carried = 0;

    for (;;)
    {
        const auto got = in.read (buffer.data() + carried, (int) chunkSize);
        if (got <= 0)
            break;
        const auto available = carried + (size_t) got;

        for (size_t i = 0; i + neededBytes <= available; ++i)
        {
            const auto* first = static_cast<const juce::uint8*> (std::memchr (buffer.data() + i, signature[0], available - neededBytes + 1 - i));
            if (first == nullptr)
                break;
            i = (size_t) (first - buffer.data());
            if (std::memcmp (first, signature, sizeof (signature)) == 0)
            {
                result.found = true;
                result.fileVersionMS = littleEndian32 (buffer.data() + i + 8);
                result.fileVersionLS = littleEndian32 (buffer.data() + i + 12);
                return result;
            }
        }

        carried = std::min (available, neededBytes - 1);
        std::memmove (buffer.data(), buffer.data() + available - carried, carried);
    }
    return result;
}
} // namespace Tazu
