/*
 * Reads a file's creation time as nanoseconds since 1970, and as a juce::Time by dividing that
 * down to milliseconds. An unreadable file and a time before 1970 both give 0.
 */
#include "FileCreationTime.h"

#include "FileTimeTicks.h"
#include "WindowsText.h"

namespace Tazu
{

juce::int64 getFileCreationTimeNs (const juce::File& file)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (! GetFileAttributesExW (windows::wide (file.getFullPathName()).c_str(), GetFileExInfoStandard, &data))
        return 0;

    const auto ticks = windows::ticksOf (data.ftCreationTime);
    // The ticks are unsigned, so subtracting the epoch from an earlier time would wrap to a huge
    // value.
    if (ticks < (juce::uint64) windows::unixEpochIn100ns)
        return 0;
    return (juce::int64) (ticks - (juce::uint64) windows::unixEpochIn100ns) * 100;
}

juce::Time getFileCreationTime (const juce::File& file)
{
    return juce::Time (getFileCreationTimeNs (file) / 1000000);
}

} // namespace Tazu
