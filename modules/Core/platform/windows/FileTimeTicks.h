/*
 * Converts between FILETIME, whose 64-bit count is split into two 32-bit halves, and milliseconds
 * since 1970. One millisecond is 10000 ticks.
 */
#pragma once

#include <juce_core/juce_core.h>

#include "WindowsText.h"

namespace Tazu::windows
{
/** FILETIME counts 100 ns steps since 1601. */
constexpr juce::int64 unixEpochIn100ns = 116444736000000000LL;

inline juce::uint64 ticksOf (const FILETIME& time)
{
    return ((juce::uint64) time.dwHighDateTime << 32) | time.dwLowDateTime;
}

/** Milliseconds since 1970, rounded down (times before 1970 too). */
inline juce::int64 toUnixMs (const FILETIME& time)
{
    const auto since1970 = (juce::int64) ticksOf (time) - unixEpochIn100ns;
    // Plain division rounds towards zero, so negative values are rounded by hand: 1 tick before
    // 1970 gives -(10000 / 10000) = -1, and 10001 ticks before gives -2.
    return since1970 >= 0 ? since1970 / 10000 : -((-since1970 + 9999) / 10000);
}

inline FILETIME fromUnixMs (juce::int64 ms)
{
    const auto ticks = (juce::uint64) (ms * 10000 + unixEpochIn100ns);
    FILETIME time;
    time.dwLowDateTime = (DWORD) (ticks & 0xffffffffu);
    time.dwHighDateTime = (DWORD) (ticks >> 32);
    return time;
}
} // namespace Tazu::windows
