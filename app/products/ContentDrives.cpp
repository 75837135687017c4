#include "ContentDrives.h"

#include <platform/Drives.h>
#include <platform/KnownFolders.h>

namespace ContentDrives
{
namespace
{
    juce::CriticalSection providerLock;
    std::function<std::vector<Drive>()> testProvider;
} // namespace

std::vector<Drive> list()
{
    {
        const juce::ScopedLock lock (providerLock);
        if (testProvider)
            return testProvider();
    }

    std::vector<Drive> drives;
    for (const auto& volume : Tazu::Drives::listVolumes())
        drives.push_back ({ volume.root, volume.root.getBytesFreeOnVolume() });
    return drives;
}

juce::File libraryBase (const Drive& drive)
{
    // The user's own home comes first where it lies on the drive, even when the root could
    // be written (as by root): the system root is shared by every user of the machine.
    const auto home = Tazu::KnownFolders::home();
    if (home.isAChildOf (drive.root) && Tazu::Drives::areOnSameVolume (home, drive.root))
        return home;
    return drive.root;
}

void setForTesting (std::function<std::vector<Drive>()> provider)
{
    const juce::ScopedLock lock (providerLock);
    testProvider = std::move (provider);
}

bool isOnDrive (const juce::File& file)
{
    return isOnDrive (file, list());
}

bool isOnDrive (const juce::File& file, const std::vector<Drive>& drives)
{
    if (file.getFullPathName().isEmpty())
        return false;
    for (const auto& drive : drives)
        if (file == drive.root || file.isAChildOf (drive.root))
            return true;
    return false;
}
} // namespace ContentDrives
