/*
 * Reads type, size and modification time of a path in one stat call, and sets the modification
 * time alone.
 */
#include "FileAttributes.h"
#include "ModifiedTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace Tazu
{
std::optional<FileAttributes> readFileAttributes (const juce::File& file, bool followLinks)
{
    struct stat info
    {
    };
    const auto path = file.getFullPathName().toRawUTF8();
    if (file == juce::File() || (followLinks ? ::stat (path, &info) : ::lstat (path, &info)) != 0)
        return std::nullopt;

    FileAttributes a;
    a.isFile = S_ISREG (info.st_mode);
    a.isFolder = S_ISDIR (info.st_mode);
    a.size = (juce::int64) info.st_size;
    // Whole milliseconds: 5 s and 250000000 ns give 5250.
    a.modifiedMs = (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000;
    return a;
}

bool setFileModifiedTime (const juce::File& file, juce::int64 ms)
{
    if (file == juce::File())
        return false;

    // setModifiedOnly marks the access time as omitted, so utimensat changes just the second
    // entry.
    struct timespec times[2] {};
    linuxfiles::setModifiedOnly (times, ms);
    return ::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0) == 0;
}
} // namespace Tazu
