#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

namespace Tazu::linuxfiles
{
/** The times for utimensat/futimens that set the modification time to ms since the epoch
    (whole milliseconds, negative ones included) and leave the access time alone. */
inline void setModifiedOnly (struct timespec (&times)[2], juce::int64 ms)
{
    auto seconds = ms / 1000;
    auto rest = ms % 1000;
    if (rest < 0)
    {
        rest += 1000;
        --seconds;
    }
    times[0] = {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = (time_t) seconds;
    times[1].tv_nsec = (long) rest * 1000000;
}
} // namespace Tazu::linuxfiles
