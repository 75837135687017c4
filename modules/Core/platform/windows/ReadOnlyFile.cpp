/*
 * Holds one read handle from construction to destruction and reads from it at offsets the caller
 * gives. A file that cannot be opened raises no error at first: the size is then empty and reads
 * return -1.
 */
#include "ReadOnlyFile.h"

#include "WindowsText.h"

namespace Tazu
{
namespace
{
    HANDLE asHandle (juce::pointer_sized_int h) { return reinterpret_cast<HANDLE> (h); }
} // namespace

ReadOnlyFile::ReadOnlyFile (const juce::File& file)
{
    // Not inheritable (no security attributes), shared with writers and deleters as POSIX files are.
    const auto h = CreateFileW (windows::wide (file.getFullPathName()).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE)
        handle = reinterpret_cast<juce::pointer_sized_int> (h);
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (isOpen())
        CloseHandle (asHandle (handle));
}

std::optional<juce::int64> ReadOnlyFile::regularFileSize() const
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (! isOpen() || ! GetFileInformationByHandle (asHandle (handle), &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || GetFileType (asHandle (handle)) != FILE_TYPE_DISK)
        return std::nullopt;
    // The size comes in two halves: high 1 and low 5 make 4294967301 bytes.
    return (juce::int64) (((juce::uint64) info.nFileSizeHigh << 32) | info.nFileSizeLow);
}

// The cache manager reads ahead on its own once it sees sequential reads.
void ReadOnlyFile::adviseSequential() {}

// Returns the bytes read, 0 at or past the end, or -1 on an error. One call reads at most 1 GiB,
// so a caller that wants more has to loop.
juce::int64 ReadOnlyFile::readAt (juce::int64 offset, void* buffer, size_t n)
{
    if (! isOpen())
        return -1;
    OVERLAPPED at {};
    // The offset is split the same way: 4294967301 gives Offset 5 and OffsetHigh 1.
    at.Offset = (DWORD) ((juce::uint64) offset & 0xffffffffu);
    at.OffsetHigh = (DWORD) ((juce::uint64) offset >> 32);
    DWORD got = 0;
    if (! ReadFile (asHandle (handle), buffer, (DWORD) juce::jmin (n, (size_t) (1u << 30)), &got, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return (juce::int64) got;
}
} // namespace Tazu
