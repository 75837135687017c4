#include "FileCreationTime.h"

#include "WindowsText.h"

namespace Tazu
{

juce::int64 getFileCreationTimeNs (const juce::File& file)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (! GetFileAttributesExW (windows::wide (file.getFullPathName()).c_str(), GetFileExInfoStandard, &data))
        return 0;

    // 100 ns steps since 1601.
    const auto ticks = ((juce::uint64) data.ftCreationTime.dwHighDateTime << 32) | data.ftCreationTime.dwLowDateTime;
    constexpr juce::uint64 ticksFrom1601To1970 = 116444736000000000ULL;
    if (ticks < ticksFrom1601To1970)
        return 0;
    return (juce::int64) (ticks - ticksFrom1601To1970) * 100;
}

juce::Time getFileCreationTime (const juce::File& file)
{
    return juce::Time (getFileCreationTimeNs (file) / 1000000);
}

} // namespace Tazu
