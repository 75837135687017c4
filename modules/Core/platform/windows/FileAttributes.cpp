#include "FileAttributes.h"

#include "WindowsText.h"

namespace Tazu
{
namespace
{
    // FILETIME counts 100 ns steps since 1601.
    constexpr juce::int64 unixEpochIn100ns = 116444736000000000LL;

    juce::int64 toUnixMs (const FILETIME& time)
    {
        const auto ticks = (juce::int64) (((juce::uint64) time.dwHighDateTime << 32) | time.dwLowDateTime);
        const auto since1970 = ticks - unixEpochIn100ns;
        return since1970 >= 0 ? since1970 / 10000 : -((-since1970 + 9999) / 10000);
    }

    FILETIME fromUnixMs (juce::int64 ms)
    {
        const auto ticks = (juce::uint64) (ms * 10000 + unixEpochIn100ns);
        FILETIME time;
        time.dwLowDateTime = (DWORD) (ticks & 0xffffffffu);
        time.dwHighDateTime = (DWORD) (ticks >> 32);
        return time;
    }
} // namespace

std::optional<FileAttributes> readFileAttributes (const juce::File& file, bool followLinks)
{
    if (file == juce::File())
        return std::nullopt;
    const auto path = windows::wide (file.getFullPathName());
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    windows::OwnedHandle handle (CreateFileW (path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, flags, nullptr));
    BY_HANDLE_FILE_INFORMATION info {};
    if (! handle || ! GetFileInformationByHandle (handle.handle, &info))
        return std::nullopt;

    FileAttributes a;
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
    return handle && SetFileTime (handle.handle, nullptr, nullptr, &modified);
}
} // namespace Tazu
