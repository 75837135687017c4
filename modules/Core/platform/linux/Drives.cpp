/*
 * Lists the mounted volumes a user would recognise, and answers which volume a path is on and how
 * much space it has. The list comes from the mount table: lines are parsed, filtered, described
 * with stat and statvfs, given labels and reduced to one entry per device, with the root volume
 * first. Volume ids are the st_dev numbers from stat, so the list and volumeIdOf() agree. Paths
 * that do not exist yet are answered through their nearest existing parent.
 */
#include "Drives.h"

#include "../Utf8Text.h"

#include <cctype>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Tazu::Drives
{
namespace
{

    bool isOctal (char c) { return c >= '0' && c <= '7'; }

    // Undoes the mount table's escapes: \040 gives 0 * 64 + 4 * 8 + 0 = 32, a space. It works on
    // bytes because one UTF-8 character may span several of them; an incomplete escape is copied
    // as it stands.
    juce::String decodeOctalEscapes (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        auto utf8 = text.toStdString();
        for (size_t i = 0; i < utf8.size(); ++i)
        {
            if (utf8[i] == '\\' && i + 3 < utf8.size() && isOctal (utf8[i + 1]) && isOctal (utf8[i + 2]) && isOctal (utf8[i + 3]))
            {
                const auto code = (utf8[i + 1] - '0') * 64 + (utf8[i + 2] - '0') * 8 + (utf8[i + 3] - '0');
                out.writeByte ((char) code);
                i += 3;
            }
            else
            {
                out.writeByte (utf8[i]);
            }
        }
        return out.toUTF8();
    }

    // udev names labels with \xHH escapes ("My\x20Disk").
    juce::String decodeHexEscapes (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        auto utf8 = text.toStdString();
        for (size_t i = 0; i < utf8.size(); ++i)
        {
            if (utf8[i] == '\\' && i + 3 < utf8.size() && utf8[i + 1] == 'x' && std::isxdigit ((unsigned char) utf8[i + 2])
                && std::isxdigit ((unsigned char) utf8[i + 3]))
            {
                // The two digits after the x are the byte's value, so 20 gives 32, a space. Adding
                // 3 to i, plus the loop's own step, moves past the escape.
                out.writeByte ((char) juce::String (utf8.substr (i + 2, 2)).getHexValue32());
                i += 3;
            }
            else
            {
                out.writeByte (utf8[i]);
            }
        }
        return out.toUTF8();
    }

    // Keyed by the device that each label link leads to, such as /dev/sda1. The map is empty when
    // the folder is missing.
    std::map<juce::String, juce::String> labelsByDevice()
    {
        std::map<juce::String, juce::String> labels;
        const juce::File byLabel ("/dev/disk/by-label");
        for (const auto& entry : byLabel.findChildFiles (juce::File::findFiles | juce::File::findDirectories, false))
            labels[entry.getLinkedTarget().getFullPathName()] = decodeHexEscapes (entry.getFileName());
        return labels;
    }

    bool isSystemFolder (const juce::String& mountPoint)
    {
        // Tested before the prefixes, because /run would otherwise hide the removable disks that
        // desktops mount here.
        if (mountPoint.startsWith ("/run/media/"))
            return false;
        for (auto* prefix : { "/boot", "/proc", "/sys", "/dev", "/run", "/snap", "/var", "/etc", "/usr", "/tmp" })
        {
            const juce::String p (prefix);
            // The added slash limits the match to whole folder names: /boot/efi counts as a system
            // folder, /bootdisk does not.
            if (mountPoint == p || mountPoint.startsWith (p + "/"))
                return true;
        }
        return false;
    }

    bool describe (const juce::String& mountPoint, Volume& volume)
    {
        struct stat info
        {
        };
        struct statvfs fs
        {
        };
        if (stat (mountPoint.toRawUTF8(), &info) != 0 || statvfs (mountPoint.toRawUTF8(), &fs) != 0)
            return false;
        volume.root = juce::File (mountPoint);
        volume.deviceId = (juce::uint64) info.st_dev;
        // f_blocks counts units of f_frsize, so 1000 blocks of 4096 bytes are 4,096,000 bytes.
        // Widening before the multiplication avoids an overflow where the fields are 32 bits wide.
        volume.totalBytes = (juce::int64) fs.f_blocks * (juce::int64) fs.f_frsize;
        return true;
    }

    juce::Array<Volume> realVolumes()
    {
        juce::StringArray lines;
        lines.addLines (Utf8Text::loadFile (juce::File ("/proc/self/mounts")));

        const auto labels = labelsByDevice();
        juce::Array<Volume> others;
        Volume root;
        juce::String rootDevice;
        // Asked for directly, so the root volume is listed even when the mount table could not be
        // read; it then has no label.
        bool haveRoot = describe ("/", root);

        for (const auto& line : lines)
        {
            juce::String device, mountPoint;
            if (! parseMountLine (line, device, mountPoint))
                continue;
            if (mountPoint == "/")
            {
                rootDevice = device;
                continue;
            }
            // Leaves out mounts without a device node, such as tmpfs, proc and network shares.
            if (! device.startsWith ("/dev/") || isSystemFolder (mountPoint))
                continue;

            Volume volume;
            if (! describe (mountPoint, volume))
                continue;
            // Device names can be links too: /dev/mapper names usually lead to /dev/dm-0 and the
            // like, the form the label map uses. A name that is no link stays as it is.
            const auto canonical = juce::File (device).getLinkedTarget().getFullPathName();
            if (auto found = labels.find (canonical); found != labels.end())
                volume.label = found->second;
            others.add (volume);
        }

        if (haveRoot && rootDevice.startsWith ("/dev/"))
            if (auto found = labels.find (juce::File (rootDevice).getLinkedTarget().getFullPathName()); found != labels.end())
                root.label = found->second;

        // The order decides which mount point survives below: if /data and /mnt/data have the same
        // device id, /data is kept.
        std::sort (others.begin(), others.end(), [] (const Volume& a, const Volume& b)
                   { return a.root.getFullPathName() < b.root.getFullPathName(); });

        juce::Array<Volume> result;
        if (haveRoot)
            result.add (root);
        for (const auto& volume : others)
        {
            // The root volume is already in the result, so further mounts of its device drop out
            // as well.
            const bool seen = std::any_of (result.begin(), result.end(), [&] (const Volume& v)
                                           { return v.deviceId == volume.deviceId; });
            if (! seen)
                result.add (volume);
        }
        return result;
    }
} // namespace

bool parseMountLine (const juce::String& line, juce::String& device, juce::String& mountPoint)
{
    juce::StringArray fields;
    fields.addTokens (line, " \t", {});
    fields.removeEmptyStrings();
    if (fields.size() < 3)
        return false;
    // Decoded only after the split, so an escaped blank in a path does not break its field in two.
    // Both outputs are set even if the mount point turns out not to be a full path and the result
    // is false.
    device = decodeOctalEscapes (fields[0]);
    mountPoint = decodeOctalEscapes (fields[1]);
    return mountPoint.startsWithChar ('/');
}

juce::Array<Volume> listVolumes()
{
    return realVolumes();
}

// Climbs from the path until stat succeeds, so a file still to be created gets the id of the
// folder it would go into. Returns 0 when nothing on the way could be read.
juce::uint64 volumeIdOf (const juce::File& path)
{
    for (auto f = path; f.getFullPathName().isNotEmpty(); f = f.getParentDirectory())
    {
        struct stat info
        {
        };
        if (stat (f.getFullPathName().toRawUTF8(), &info) == 0)
            return (juce::uint64) info.st_dev;
        // The root is its own parent, so without this check the loop would not end.
        if (f.isRoot())
            break;
    }
    return 0;
}

bool areOnSameVolume (const juce::File& a, const juce::File& b)
{
    const auto idA = volumeIdOf (a);
    // Two unknown volumes both have id 0 and must not pass for the same one.
    return idA != 0 && idA == volumeIdOf (b);
}

std::optional<juce::int64> freeBytes (const juce::File& path)
{
    auto folder = path;
    // statvfs needs something that exists, so this climbs to the nearest existing folder, stopping
    // at the root.
    while (folder != juce::File() && ! folder.exists() && ! folder.isRoot())
        folder = folder.getParentDirectory();
    struct statvfs fs
    {
    };
    if (folder == juce::File() || ::statvfs (folder.getFullPathName().toRawUTF8(), &fs) != 0)
        return std::nullopt;
    const auto blocks = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail; // root may use the reserve
    return (juce::int64) blocks * (juce::int64) fs.f_frsize;
}
} // namespace Tazu::Drives
