/*
 * Reads the fixed version numbers from a file's version resource. The block is loaded whole, then
 * its root entry is located and checked before use. Each failure returns early with found not set,
 * so callers must look at found before using the numbers.
 */
#include "FileVersion.h"

#include "WindowsText.h"

#include <vector>

namespace Tazu
{
FixedFileVersion FixedFileVersion::read (const juce::File& file)
{
    FixedFileVersion result;
    if (file.isDirectory())
        return result;

    const auto path = windows::wide (file.getFullPathName());
    DWORD ignored = 0;
    const auto size = GetFileVersionInfoSizeW (path.c_str(), &ignored);
    if (size == 0)
        return result;

    std::vector<unsigned char> block (size);
    if (! GetFileVersionInfoW (path.c_str(), 0, size, block.data()))
        return result;

    void* root = nullptr;
    UINT rootSize = 0;
    // The root pointer leads into block, so the numbers are copied out before block goes away. The
    // size check keeps the cast below from reading past the entry.
    if (! VerQueryValueW (block.data(), L"\\", &root, &rootSize) || root == nullptr || rootSize < sizeof (VS_FIXEDFILEINFO))
        return result;

    const auto* info = static_cast<const VS_FIXEDFILEINFO*> (root);
    // The signature that marks a valid VS_FIXEDFILEINFO.
    if (info->dwSignature != 0xFEEF04BD)
        return result;

    result.found = true;
    result.fileVersionMS = info->dwFileVersionMS;
    result.fileVersionLS = info->dwFileVersionLS;
    return result;
}
} // namespace Tazu
