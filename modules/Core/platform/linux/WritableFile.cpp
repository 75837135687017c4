/*
 * Creates a new file, writes to it piece by piece and closes it, with errno values turned into
 * FileError. moveFileOver can then put a finished file in another's place.
 */
#include "WritableFile.h"
#include "ModifiedTimes.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tazu
{
namespace
{
    FileError errorOf (int code)
    {
        if (code == EEXIST)
            return FileError::exists;
        if (code == ENOSPC || code == EDQUOT)
            return FileError::noSpace;
        return FileError::other;
    }
} // namespace

FileError WritableFile::openNew (const juce::File& file)
{
    // O_EXCL makes an existing file fail with FileError::exists instead of being opened or
    // emptied.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errorOf (errno);
    handle = fd;
    return FileError::none;
}

// Returns how many bytes were taken, possibly fewer than n, so the caller has to go on with the
// rest. A result of 0 means failure with error set; n must be above zero, since an empty write
// would count as noSpace.
size_t WritableFile::writeSome (const void* data, size_t n, FileError& error)
{
    for (;;)
    {
        const auto written = ::write ((int) handle, data, n);
        if (written < 0 && errno == EINTR)
            continue;
        if (written > 0)
            return (size_t) written;
        // A write of nothing into a regular file means the disk is full.
        error = written < 0 ? errorOf (errno) : FileError::noSpace;
        return 0;
    }
}

std::optional<juce::int64> WritableFile::size() const
{
    struct stat info
    {
    };
    if (! isOpen() || ::fstat ((int) handle, &info) != 0)
        return std::nullopt;
    return (juce::int64) info.st_size;
}

bool WritableFile::setModifiedTime (juce::int64 ms)
{
    struct timespec times[2] {};
    linuxfiles::setModifiedOnly (times, ms);
    return isOpen() && ::futimens ((int) handle, times) == 0;
}

FileError WritableFile::closeHandle()
{
    // Some file systems report a failed write only at close, so this result matters too.
    return ::close ((int) handle) == 0 ? FileError::none : errorOf (errno);
}

bool moveFileOver (const juce::File& file, const juce::File& target)
{
    // rename replaces an existing target in one step, but fails across file systems.
    return std::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}
} // namespace Tazu
