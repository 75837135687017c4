/*
 * Writes a new file through a raw Windows handle and turns system error codes into the few kinds
 * of FileError. A file is opened, written in pieces, given its time if wanted, and closed; a
 * separate function then moves it over its target.
 */
#include "WritableFile.h"

#include "FileTimeTicks.h"
#include "WindowsText.h"

namespace Tazu
{
namespace
{
    HANDLE asHandle (juce::pointer_sized_int h) { return reinterpret_cast<HANDLE> (h); }

    constexpr DWORD diskQuotaExceeded = 1295; // ERROR_DISK_QUOTA_EXCEEDED, missing from MinGW's headers

    FileError errorOf (DWORD code)
    {
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
            return FileError::exists;
        if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL || code == diskQuotaExceeded)
            return FileError::noSpace;
        return FileError::other;
    }
} // namespace

FileError WritableFile::openNew (const juce::File& file)
{
    // CREATE_NEW fails if the file exists, so nothing is overwritten. Sharing for deletion lets
    // others rename or delete the file while it is open.
    const auto h = CreateFileW (windows::wide (file.getFullPathName()).c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return errorOf (GetLastError());
    handle = reinterpret_cast<juce::pointer_sized_int> (h);
    return FileError::none;
}

size_t WritableFile::writeSome (const void* data, size_t n, FileError& error)
{
    DWORD written = 0;
    // The length is a 32-bit DWORD, so one call takes at most 1 GiB: of 3 GiB, at most the first
    // is written, and the caller must pass the rest again.
    if (! WriteFile (asHandle (handle), data, (DWORD) juce::jmin (n, (size_t) (1u << 30)), &written, nullptr))
    {
        error = errorOf (GetLastError());
        return 0;
    }
    if (written == 0)
        error = FileError::noSpace;
    return written;
}

std::optional<juce::int64> WritableFile::size() const
{
    LARGE_INTEGER bytes {};
    if (! isOpen() || ! GetFileSizeEx (asHandle (handle), &bytes))
        return std::nullopt;
    return (juce::int64) bytes.QuadPart;
}

bool WritableFile::setModifiedTime (juce::int64 ms)
{
    const auto modified = windows::fromUnixMs (ms);
    return isOpen() && SetFileTime (asHandle (handle), nullptr, nullptr, &modified);
}

FileError WritableFile::closeHandle()
{
    return CloseHandle (asHandle (handle)) ? FileError::none : errorOf (GetLastError());
}

bool moveFileOver (const juce::File& file, const juce::File& target)
{
    // Without the flag that allows copying, a move to another volume fails.
    return MoveFileExW (windows::wide (file.getFullPathName()).c_str(), windows::wide (target.getFullPathName()).c_str(), MOVEFILE_REPLACE_EXISTING);
}
} // namespace Tazu
