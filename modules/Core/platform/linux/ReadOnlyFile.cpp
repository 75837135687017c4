/*
 * Reads a file at given offsets through one descriptor, held from construction to destruction. A
 * failed open shows in isOpen, and the methods then report failure or do nothing.
 */
#include "ReadOnlyFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tazu
{
ReadOnlyFile::ReadOnlyFile (const juce::File& file)
    : handle (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC))
{
    if (handle < 0)
        handle = invalid;
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (isOpen())
        ::close ((int) handle);
}

std::optional<juce::int64> ReadOnlyFile::regularFileSize() const
{
    struct stat info
    {
    };
    // Folders, devices and FIFOs also open, but their st_size is no length to read by.
    if (! isOpen() || ::fstat ((int) handle, &info) != 0 || ! S_ISREG (info.st_mode))
        return std::nullopt;
    return (juce::int64) info.st_size;
}

void ReadOnlyFile::adviseSequential()
{
    if (isOpen())
        ::posix_fadvise ((int) handle, 0, 0, POSIX_FADV_SEQUENTIAL);
}

// Uses pread, which leaves the file position alone. Returns the bytes read, possibly fewer than n,
// 0 at the end of the file and -1 on an error.
juce::int64 ReadOnlyFile::readAt (juce::int64 offset, void* buffer, size_t n)
{
    if (! isOpen())
        return -1;
    for (;;)
    {
        const auto got = ::pread ((int) handle, buffer, n, (off_t) offset);
        if (got < 0 && errno == EINTR)
            continue;
        return (juce::int64) got;
    }
}
} // namespace Tazu
