/*
 * Finds a file's creation time in nanoseconds since the epoch, falling back to its inode change
 * time where no birth time is recorded, and to 0 if the file cannot be examined.
 */
#include "FileCreationTime.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace Tazu
{

namespace
{
    juce::int64 toNanoseconds (juce::int64 seconds, juce::int64 nanoseconds)
    {
        return seconds * 1000000000 + nanoseconds;
    }
} // namespace

juce::int64 getFileCreationTimeNs (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct statx info
    {
    };

    if (statx (AT_FDCWD, path.toRawUTF8(), 0, STATX_BTIME | STATX_CTIME, &info) == 0)
    {
        // statx can succeed without a birth time; only stx_mask tells which fields were filled.
        if ((info.stx_mask & STATX_BTIME) != 0)
            return toNanoseconds (info.stx_btime.tv_sec, info.stx_btime.tv_nsec);
        if ((info.stx_mask & STATX_CTIME) != 0)
            return toNanoseconds (info.stx_ctime.tv_sec, info.stx_ctime.tv_nsec);
    }

    struct stat fallback
    {
    };
    if (stat (path.toRawUTF8(), &fallback) == 0)
        return toNanoseconds (fallback.st_ctim.tv_sec, fallback.st_ctim.tv_nsec);
    return 0;
}

juce::Time getFileCreationTime (const juce::File& file)
{
    // juce::Time counts milliseconds, so the finer part is cut off.
    return juce::Time (getFileCreationTimeNs (file) / 1000000);
}

} // namespace Tazu
