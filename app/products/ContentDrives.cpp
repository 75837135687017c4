#include "ContentDrives.h"

#include <platform/Drives.h>
#include <platform/KnownFolders.h>

namespace ContentDrives
{
std::vector<Drive> list()
{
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
