/*
 * Answers questions about the volume behind a path: its id, whether two paths share one, how much
 * space is free, and which drives exist. The drive list and the path lookup build their ids with
 * the same helper from a volume root, so the two can be compared. A path that does not exist yet
 * is judged by its nearest existing parent. Nothing is cached, so each call asks the system again.
 */
#include "Drives.h"

#include "WindowsText.h"

#include <mutex>

namespace Tazu::Drives
{
namespace
{

    /** The volume's root ("C:\") holding the path, or empty. */
    std::wstring volumeRootOf (const juce::File& path)
    {
        wchar_t root[MAX_PATH + 1] {};
        if (! GetVolumePathNameW (windows::wide (path.getFullPathName()).c_str(), root, (DWORD) std::size (root)))
            return {};
        return root;
    }

    juce::uint64 serialOf (const std::wstring& root)
    {
        DWORD serial = 0;
        if (root.empty() || ! GetVolumeInformationW (root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
            return 0;
        // The root's name too, so that two volumes without serial numbers stay apart.
        return ((juce::uint64) (juce::uint32) juce::String (root.c_str()).toUpperCase().hashCode() << 32) | serial;
    }

    juce::Array<Volume> realVolumes()
    {
        juce::Array<juce::File> roots;
        juce::File::findFileSystemRoots (roots); // the logical drives, sorted

        juce::Array<Volume> result;
        for (const auto& root : roots)
        {
            const auto rootText = windows::wide (root.getFullPathName().trimCharactersAtEnd ("\\") + "\\");
            Volume volume;
            volume.root = root;

            wchar_t label[MAX_PATH + 1] {};
            DWORD serial = 0;
            // A drive that cannot be queried, such as an empty card reader, stays in the list with
            // its label unset.
            if (GetVolumeInformationW (rootText.c_str(), label, (DWORD) std::size (label), &serial, nullptr, nullptr, nullptr, 0))
                volume.label = windows::fromWide (label);
            volume.deviceId = serialOf (rootText);

            ULARGE_INTEGER available {}, total {}, free {};
            if (GetDiskFreeSpaceExW (rootText.c_str(), &available, &total, &free))
                volume.totalBytes = (juce::int64) total.QuadPart;
            result.add (volume);
        }
        return result;
    }
} // namespace

bool parseMountLine (const juce::String&, juce::String&, juce::String&)
{
    return false; // there is no mount table here
}

juce::Array<Volume> listVolumes()
{
    return realVolumes();
}

juce::uint64 volumeIdOf (const juce::File& path)
{
    for (auto f = path; f.getFullPathName().isNotEmpty(); f = f.getParentDirectory())
    {
        if (f.exists())
            return serialOf (volumeRootOf (f));
        if (f.isRoot())
            break;
    }
    return 0;
}

bool areOnSameVolume (const juce::File& a, const juce::File& b)
{
    const auto idA = volumeIdOf (a);
    // Two unknown ids are both 0, which must not count as a match.
    return idA != 0 && idA == volumeIdOf (b);
}

std::optional<juce::int64> freeBytes (const juce::File& path)
{
    auto folder = path;
    while (folder != juce::File() && ! folder.exists() && ! folder.isRoot())
        folder = folder.getParentDirectory();
    ULARGE_INTEGER available {}, total {}, free {};
    if (folder == juce::File() || ! GetDiskFreeSpaceExW (windows::wide (folder.getFullPathName()).c_str(), &available, &total, &free))
        return std::nullopt;
    // The space this user may use, which a quota can make smaller than the volume's free total.
    return (juce::int64) available.QuadPart;
}
} // namespace Tazu::Drives
