/*
 * Reads a file's kind, size and modification time through one handle, and sets the modification
 * time. Times cross this boundary as milliseconds since 1970 and are converted to and from
 * FILETIME by the shared helpers.
 */
#include "FileAttributes.h"

#include "FileTimeTicks.h"
#include "WindowsText.h"

namespace Tazu
{
using windows::fromUnixMs;
using windows::toUnixMs;

std::optional<FileAttributes> readFileAttributes (const juce::File& file, bool followLinks)
{
    if (file == juce::File())
        return std::nullopt;
    const auto path = windows::wide (file.getFullPathName());
    // The backup flag is needed to open folders. With the reparse flag the handle refers to the
    // link itself; without it the system goes on to the target.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    windows::OwnedHandle handle (CreateFileW (path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, flags, nullptr));
    BY_HANDLE_FILE_INFORMATION info {};
    if (! handle || ! GetFileInformationByHandle (handle.handle, &info))
        return std::nullopt;

    FileAttributes a;
    // An unfollowed link is neither file nor folder, even though a link to a folder also carries
    // the directory attribute.
    const bool link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && ! followLinks;
    a.isFolder = ! link && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    a.isFile = ! link && ! a.isFolder;
    a.size = (juce::int64) (((juce::uint64) info.nFileSizeHigh << 32) | info.nFileSizeLow);
    a.modifiedMs = toUnixMs (info.ftLastWriteTime);
    return a;
}

bool setFileModifiedTime (const juce::File& file, juce::int64 ms)
{
    if (file == juce::File())
        return false;
    windows::OwnedHandle handle (CreateFileW (windows::wide (file.getFullPathName()).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const auto modified = fromUnixMs (ms);
    // The null arguments leave the creation and access times as they are.
    return handle && SetFileTime (handle.handle, nullptr, nullptr, &modified);
}
} // namespace Tazu
