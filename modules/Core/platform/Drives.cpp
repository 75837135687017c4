/*
 * Answers volume questions for paths that may not exist yet, by falling back to existing parents.
 */
#include "Drives.h"

namespace Tazu::Drives
{
bool areOnSameVolume (const juce::File& a, const juce::File& b)
{
    const auto idA = volumeIdOf (a);
    // Zero means unknown, so two unresolvable paths never count as sharing a volume.
    return idA != 0 && idA == volumeIdOf (b);
}

std::optional<juce::int64> freeBytes (const juce::File& path)
{
    auto folder = path;
    while (folder != juce::File() && ! folder.exists() && ! folder.isRoot())
        folder = folder.getParentDirectory();
    if (folder == juce::File())
        return std::nullopt;
    return native::freeBytesOfFolder (folder);
}
} // namespace Tazu::Drives
