/*
 * Turns what the platform layer reports about files, drives, the kernel and the registry into
 * simple values such as version texts, access masks and drive lists. The folder test goes further
 * than reading flags: it creates and deletes a file and a folder. Packing and comparing versions
 * share one parser, so both read a text by the same rules. Registry reads and writes share one key
 * builder and therefore address the same place.
 */
#include "SystemProbes.h"

#include "platform/Drives.h"
#include "platform/FileAccess.h"
#include "platform/FileVersion.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace
{
// Reads up to four parts: a number, then while text remains, one separator of any
// kind and the next number. A part that cannot be read is 0, and so is every part after it.
template <typename Number>
std::array<Number, 4> readVersionParts (const std::string& text)
{
    // Starts as zeros, so absent parts count as 0: "7.2" gives 7, 2, 0, 0.
    std::array<Number, 4> parts {};
    std::istringstream in (text);
    Number value = 0;
    if (in >> value)
        parts[0] = value;

    // Reading a number up to the end of the text sets eof, which stops the loop. In "1.x.3" the
    // second part fails and ends the reading, giving 1, 0, 0, 0.
    for (size_t count = 1; count < 4 && ! in.eof(); ++count)
    {
        in.ignore (1);
        value = 0;
        if (in >> value)
            parts[count] = value;
        else
            break;
    }
    return parts;
}

} // namespace

juce::String getFileVersionString (const juce::File& file)
{
    const auto version = Tazu::FixedFileVersion::read (file);
    if (! version.found)
        return {};
    // Each 32-bit half holds two 16-bit numbers. MS 0x00010002 with LS 0x00030004 gives "1.2.3";
    // the fourth number is left out.
    return juce::String ((int) (version.fileVersionMS >> 16)) + "." + juce::String ((int) (version.fileVersionMS & 0xFFFFu)) + "."
           + juce::String ((int) (version.fileVersionLS >> 16));
}

int getAccessRights (const juce::File& file)
{
    if (! Tazu::FileAccess::exists (file))
        return 0;

    int mask = accessExists;
    if (Tazu::FileAccess::mayExecute (file))
        mask |= accessExecute;
    if (Tazu::FileAccess::mayWrite (file))
        mask |= accessWrite;
    if (Tazu::FileAccess::mayRead (file))
        mask |= accessRead;
    // Comes last so that the read-only mark overrides a write right granted above.
    if (Tazu::FileAccess::isReadOnly (file))
        mask &= ~accessWrite;
    return mask;
}

bool canWriteToFolder (const juce::File& folder)
{
    // These checks change nothing on the disk, so a folder that fails them is refused before any
    // probe is made.
    if (! folder.isDirectory() || ! folder.hasWriteAccess() || getAccessRights (folder) != accessAll)
        return false;

    // Fresh names only: the probe removes nothing it did not make itself.
    juce::String number;
    juce::File probeFile, probeFolder;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        number = juce::String (juce::Random::getSystemRandom().nextInt());
        probeFile = folder.getChildFile ("fileTest" + number);
        probeFolder = folder.getChildFile ("folderTest" + number);
        if (! Tazu::FileAccess::exists (probeFile) && ! Tazu::FileAccess::exists (probeFolder))
            break;
        // An empty number after the loop means that all 100 attempts met a name already in use.
        number.clear();
    }
    if (number.isEmpty())
        return false;

    const bool wrote = Tazu::FileAccess::createNewFile (probeFile, "test" + number);
    // Each removal depends on its own creation having succeeded, so an entry that appeared under
    // the same name in the meantime is left alone.
    const bool deletedFile = wrote && Tazu::FileAccess::removeFile (probeFile);
    const bool madeFolder = Tazu::FileAccess::makeFolder (probeFolder);
    const bool deletedFolder = madeFolder && probeFolder.deleteRecursively (false);
    // Deleting counts as well: a folder that accepts new entries but does not let them be removed
    // is reported as not writable.
    return wrote && deletedFile && madeFolder && deletedFolder;
}

bool canWriteToMakerFolder()
{
    const auto maker = Tazu::KnownFolders::makerDocumentsFolder();
    // The result can be ignored, since canWriteToFolder returns false when the folder is still
    // missing.
    maker.createDirectory();
    return canWriteToFolder (maker);
}

juce::String getOSVersionString()
{
    // The kernel release ("6.1.0-18-amd64") gives major, minor and patch.
    const auto release = Tazu::SystemInfo::kernel().release.toStdString();
    int numbers[3] = { 0, 0, 0 };
    size_t pos = 0;
    for (int i = 0; i < 3 && pos < release.size(); ++i)
    {
        if (! std::isdigit ((unsigned char) release[pos]))
            break;
        long value = 0;
        // The limit stops the value at seven digits, well within an int. A longer run of digits
        // leaves a digit where a dot is expected, which ends the parsing.
        while (pos < release.size() && std::isdigit ((unsigned char) release[pos]) && value < 1000000)
            value = value * 10 + (release[pos++] - '0');
        numbers[i] = (int) value;
        if (pos >= release.size() || release[pos] != '.')
            break;
        ++pos;
    }
    return juce::String (numbers[0]) + "." + juce::String (numbers[1]) + "." + juce::String (numbers[2]);
}

bool isArm64Host()
{
    // Linux names this processor type aarch64, macOS arm64.
    const auto machine = Tazu::SystemInfo::kernel().machine;
    return machine == "aarch64" || machine == "arm64";
}

int countDriveRoots()
{
    return Tazu::Drives::listVolumes().size();
}

juce::Array<DriveInfo> getDrives()
{
    return drivesOf (Tazu::Drives::listVolumes());
}

juce::Array<DriveInfo> drivesOf (const juce::Array<Tazu::Drives::Volume>& volumes)
{
    juce::Array<DriveInfo> drives;
    for (const auto& volume : volumes)
    {
        // The first volume is kept whatever its size, so the list is empty only when there are no
        // volumes. Later ones need more than 3,000,000,000 bytes: sizes of 1, 2 and 500 GB leave
        // the first and the third.
        if (! drives.isEmpty() && volume.totalBytes <= 3000000000LL)
            continue;
        drives.add ({ volume.root, volume.label.isNotEmpty() ? volume.label : juce::String ("Local Disk") });
    }
    return drives;
}

juce::uint32 parseVersion (const std::string& text)
{
    const auto parts = readVersionParts<unsigned int> (text);
    return ((parts[0] & 0xFFu) << 24) | ((parts[1] & 0xFFu) << 16) | ((parts[2] & 0xFFu) << 8) | (parts[3] & 0xFFu);
}

// The sign is 1 when b is the higher version and -1 when a is. "1.2" against "1.10" gives 1, since
// 10 is compared as a number, and "1.2" equals "1.2.0".
int compareVersions (const std::string& a, const std::string& b)
{
    // Whole numbers per part: a packed difference would wrap parts above 255 and
    // overflow when the majors lie 128 or more apart.
    const auto partsA = readVersionParts<unsigned long long> (a);
    const auto partsB = readVersionParts<unsigned long long> (b);
    for (size_t i = 0; i < 4; ++i)
        if (partsA[i] != partsB[i])
            return partsB[i] > partsA[i] ? 1 : -1;
    return 0;
}

juce::String formatSize (juce::int64 value, juce::int64 divisor, int decimals, bool dropZeroFraction)
{
    static const char* const units[] = { " ", " kB", " MB", " GB", " TB", " PB", " EB", " ZB", " YB" };
    constexpr int lastUnit = (int) (sizeof (units) / sizeof (units[0])) - 1;

    double magnitude = std::fabs ((double) value);
    int unit = 0;
    // A divisor of 1 or less would not shrink the value, or would divide by zero, so the number
    // then stays whole with the blank first unit.
    if (divisor > 1)
        while (magnitude >= (double) divisor && unit < lastUnit)
        {
            magnitude /= (double) divisor;
            ++unit;
        }

    // One digit more than asked, then cut: the shown digits are truncated, not rounded.
    decimals = juce::jlimit (0, 12, decimals);
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.*f", decimals + 1, magnitude);
    juce::String number (buffer);
    // snprintf writes the decimal sign of the current C locale, so a comma is turned into a point.
    // With 1536, divisor 1024 and one decimal, "1.50" becomes "1.5", then "1.5 kB".
    number = number.replaceCharacter (',', '.').dropLastCharacters (1);
    if (decimals == 0)
        number = number.trimCharactersAtEnd (".");

    auto text = (value < 0 ? "-" : "") + number + units[unit];
    // The space that starts each unit anchors the match: "2.0 kB" becomes "2 kB", while "2.00 kB"
    // stays.
    if (dropZeroFraction)
        text = text.replace (".0 ", " ");
    return text;
}

juce::uint64 getTickCount()
{
    return Tazu::SystemInfo::millisecondsSinceBoot();
}

juce::File pathToFile (const juce::String& path)
{
    return juce::File::createFileWithoutCheckingPath (path);
}

namespace
{
constexpr int registryCharacterLimit = 259; // the value buffer of the original store

juce::String registryKey (const std::string& first, const std::string& second)
{
    return "Software\\" + juce::String::fromUTF8 (first.c_str()) + "\\" + juce::String::fromUTF8 (second.c_str());
}
} // namespace

std::string readRegistryString (const std::string& first, const std::string& second, const std::string& valueName, const std::string& defaultValue)
{
    const auto value = Tazu::Registry::readString (Tazu::Registry::Hive::currentUser, registryKey (first, second), juce::String::fromUTF8 (valueName.c_str()));
    if (! value.has_value())
        return defaultValue;

    const auto utf8 = value->toStdString();
    // sizeInBytes counts the terminator, hence the minus one.
    const auto utf16Length = (int) (value->toUTF16().sizeInBytes() / 2) - 1;
    // Both encodings must fit, and a longer value is treated like a missing one. A text of 130
    // two-byte characters is 260 bytes in UTF-8, so it gives the default although it has only 130
    // UTF-16 units.
    if (utf16Length > registryCharacterLimit || (int) utf8.size() > registryCharacterLimit)
        return defaultValue;
    return utf8;
}

bool writeRegistryString (const std::string& first, const std::string& second, const std::string& valueName, const std::string& value)
{
    return Tazu::Registry::writeString (Tazu::Registry::Hive::currentUser, registryKey (first, second), juce::String::fromUTF8 (valueName.c_str()), juce::String::fromUTF8 (value.c_str()));
}
