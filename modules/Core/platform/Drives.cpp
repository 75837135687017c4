#include "Drives.h"

#include <mutex>

namespace Tazu::Drives
{
namespace
{
    std::mutex providerLock;
    std::function<juce::Array<Volume>()> provider;
} // namespace

juce::Array<Volume> listVolumes()
{
    {
        std::lock_guard<std::mutex> guard (providerLock);
        if (provider)
            return provider();
    }
    return native::listVolumes();
}

void setVolumesForTesting (std::function<juce::Array<Volume>()> replacement)
{
    std::lock_guard<std::mutex> guard (providerLock);
    provider = std::move (replacement);
}

bool areOnSameVolume (const juce::File& a, const juce::File& b)
{
    const auto idA = volumeIdOf (a);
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
