/*
 * Checks the probes that ask the system about access rights, drives, free space, versions and
 * registry strings. Many tests set up files in a temporary folder, call a probe and compare its
 * answer with a known one. Where the answer would depend on the machine, fixed kernel data or a
 * made-up volume list takes the place of the real one. The rights of an ordinary user are asked
 * through a helper process that runs as nobody, because root is granted more than the modes say.
 * The registry tests use different keys, so none builds on what another has written.
 */
#include "SystemProbes.h"
#include "CoreTestSupport.h"
#include "TestEnvironment.h"
#include "platform/Drives.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <thread>

namespace
{
// Asks in a separate process, because this one would be answered with its own user's rights. The
// helper prints the sum of the right bits, which is read back as a number.
int accessAsNobody (const juce::File& path)
{
    return CoreTest::runHelperAsNobody ({ "access", path.getFullPathName() }).trim().getIntValue();
}

// Writes the start of a Windows fixed file info after some filler: signature, structure version,
// then the file version in two words with two 16-bit parts each. writeInt stores little-endian,
// the byte order of Windows files.
void writeFixedFileInfo (const juce::File& file, juce::uint32 ms, juce::uint32 ls, size_t leading)
{
    juce::MemoryOutputStream out;
    // The filler steps by 7 and wraps at 256, so the signature's bytes cannot turn up in it by
    // chance.
    for (size_t i = 0; i < leading; ++i)
        out.writeByte ((char) (i * 7));
    out.writeInt ((int) 0xFEEF04BD);
    out.writeInt (0x00010000);
    out.writeInt ((int) ms);
    out.writeInt ((int) ls);
    out.writeInt (0);
    file.replaceWithData (out.getData(), out.getDataSize());
}
} // namespace

// The tree is root's; the probe runs as "nobody", so the rights come from the modes.
TEST (SystemProbes, AccessRightsOfAnUnprivilegedUserOnARootOwnedTree)
{
    if (! CoreTest::canSwitchToNobody())
        GTEST_SKIP() << "needs root and setpriv";

    CoreTest::SharedTempFolder tree;
    const auto readOnlyFolder = tree / "readable";
    const auto privateFolder = tree / "private";
    const auto openFolder = tree / "open";
    const auto readOnlyFile = tree / "file.txt";
    const auto writableFile = tree / "writable.txt";
    for (const auto& folder : { readOnlyFolder, privateFolder, openFolder })
        folder.createDirectory();
    readOnlyFile.replaceWithText ("x");
    writableFile.replaceWithText ("x");
    // Modes are set after creation, since the umask may take bits away from whatever is created.
    CoreTest::setMode (readOnlyFolder, 0755);
    CoreTest::setMode (privateFolder, 0700);
    CoreTest::setMode (openFolder, 0777);
    CoreTest::setMode (readOnlyFile, 0644);
    CoreTest::setMode (writableFile, 0666);

    struct Case
    {
        juce::File path;
        int expected;
    };
    // The values are sums of 8 for exists, 4 for read, 2 for write and 1 for execute or list. The
    // readable folder is 8 + 4 + 1 = 13; the writable file is 8 + 4 + 2 = 14.
    const Case cases[] = {
        { readOnlyFolder, 13 }, // read and list only
        { privateFolder, 8 }, // exists, nothing more
        { openFolder, 15 }, // every right
        { readOnlyFile, 12 }, // exists and read
        { writableFile, 14 }, // read and write, not executable
        { tree / "missing", 0 },
        { readOnlyFile.getChildFile ("below"), 0 }, // parent is a file
        { privateFolder.getChildFile ("x"), 0 }, // cannot be seen
    };
    for (const auto& c : cases)
        EXPECT_EQ (accessAsNobody (c.path), c.expected) << c.path.getFullPathName();

    // The helper prints 1 if the folder could be written to and 0 if not.
    EXPECT_EQ (CoreTest::runHelperAsNobody ({ "writeprobe", readOnlyFolder.getFullPathName() }).trim(), "0");
    EXPECT_EQ (CoreTest::runHelperAsNobody ({ "writeprobe", openFolder.getFullPathName() }).trim(), "1");
    // The probe that succeeded here must have removed what it made.
    EXPECT_EQ (openFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 0);
}

TEST (SystemProbes, ReadOnlyModeClearsWriteEvenForRoot)
{
    TazuTest::TempFolder temp;
    const auto file = temp / "locked.txt";
    file.replaceWithText ("x");
    CoreTest::setMode (file, 0444);
    // The kernel lets root write to a 0444 file, so the answer has to take the mode into account
    // and not rest on the kernel's word alone.
    EXPECT_EQ (getAccessRights (file) & accessWrite, 0);
    // 13 is every right without the write bit: 15 - 2.
    EXPECT_LE (getAccessRights (file), 13);

    const auto folder = temp / "locked";
    folder.createDirectory();
    CoreTest::setMode (folder, 0555);
    EXPECT_FALSE (canWriteToFolder (folder));
    CoreTest::setMode (folder, 0755);
    EXPECT_EQ (getAccessRights (folder), 15);
}

TEST (SystemProbes, WriteProbeTouchesOnlyWhatItMade)
{
    TazuTest::TempFolder temp;
    EXPECT_TRUE (canWriteToFolder (temp.get()));
    // The probe writes for real, so an empty folder afterwards shows that it cleans up.
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // A file, a missing folder and a folder below a file are refused without change.
    const auto file = temp / "plain.txt";
    file.replaceWithText ("keep");
    EXPECT_FALSE (canWriteToFolder (file));
    EXPECT_EQ (file.loadFileAsString(), "keep");
    EXPECT_FALSE (canWriteToFolder (temp / "missing"));
    EXPECT_FALSE (canWriteToFolder (file.getChildFile ("below")));

    // Existing probe-like names are never deleted.
    const auto existing = temp / "folderTest1";
    existing.createDirectory();
    existing.getChildFile ("inside").replaceWithText ("precious");
    // Repeated so that a probe choosing numbered names has many chances to meet the existing
    // folder.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE (canWriteToFolder (temp.get()));
    EXPECT_EQ (existing.getChildFile ("inside").loadFileAsString(), "precious");
    // Just plain.txt and folderTest1, with nothing left over from the twenty probes.
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

TEST (SystemProbes, MakerFolderIsCreatedAndProbed)
{
    const auto maker = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DOCUMENTS_DIR", {})).getChildFile ("Tazu");
    // Removed first, so that the folder found below can only come from the probe.
    maker.deleteRecursively();
    EXPECT_TRUE (canWriteToMakerFolder());
    EXPECT_TRUE (maker.isDirectory());
}

TEST (SystemProbes, OperatingSystemAndProcessorFromTheKernel)
{
    struct Case
    {
        const char* release;
        const char* machine;
        const char* version;
        bool arm;
    };
    const Case cases[] = {
        { "6.1.0-18-amd64", "x86_64", "6.1.0", false },
        { "5.15.133.1-microsoft", "aarch64", "5.15.133", true },
        { "6.8", "arm64", "6.8.0", true },
        { "", "", "0.0.0", false },
        { "garbage", "i686", "0.0.0", false },
    };
    for (const auto& c : cases)
    {
        // The case is captured by value, so the stored function does not refer to a loop variable
        // that ends before it is replaced.
        Tazu::SystemInfo::setKernelInfoForTesting ([c]
                                                   { return Tazu::SystemInfo::KernelInfo { c.release, c.machine }; });
        EXPECT_EQ (getOSVersionString(), juce::String (c.version)) << c.release;
        EXPECT_EQ (isArm64Host(), c.arm) << c.machine;
    }
    // An empty function brings back the real kernel data. Without this, later callers would still
    // get the last made-up case.
    Tazu::SystemInfo::setKernelInfoForTesting ({});
    // The real version differs between machines, so only its form can be checked.
    EXPECT_TRUE (getOSVersionString().matchesWildcard ("*.*.*", false));
    EXPECT_GT (getTickCount(), 0u);
}

TEST (SystemProbes, DrivesKeepTheFirstRootAndLargeVolumes)
{
    // The first volume stays whatever its size, and the others must be larger than 3000000000
    // bytes; the one with exactly that size is dropped. A volume without a label is shown as
    // "Local Disk".
    juce::Array<Tazu::Drives::Volume> volumes;
    volumes.add ({ juce::File ("/"), {}, 100000000LL, 1 }); // small, but first
    volumes.add ({ juce::File ("/media/data"), "Data", 500000000000LL, 2 }); // 500 GB
    volumes.add ({ juce::File ("/media/stick"), "Stick", 2000000000LL, 3 }); // 2 GB
    volumes.add ({ juce::File ("/media/edge"), "", 3000000000LL, 4 }); // exactly the limit
    const auto drives = drivesOf (volumes);

    ASSERT_EQ (drives.size(), 2);
    EXPECT_EQ (drives[0].root, juce::File ("/"));
    EXPECT_EQ (drives[0].label, "Local Disk");
    EXPECT_EQ (drives[1].root, juce::File ("/media/data"));
    EXPECT_EQ (drives[1].label, "Data");
}

TEST (SystemProbes, RealDrivesStartWithTheSystemRoot)
{
    const auto volumes = Tazu::Drives::listVolumes();
    ASSERT_FALSE (volumes.isEmpty());
    EXPECT_EQ (volumes[0].root, juce::File ("/"));
    // The count takes in every volume, while getDrives leaves small ones out, so for the latter
    // only a minimum of one is certain.
    EXPECT_EQ (countDriveRoots(), volumes.size());
    EXPECT_GE (getDrives().size(), 1);

    juce::String device, mountPoint;
    // The mount table writes a blank in a path as octal 040, because blanks separate its fields.
    // The parser has to turn it back.
    ASSERT_TRUE (Tazu::Drives::parseMountLine ("/dev/sdb1 /media/My\\040Disk ext4 rw 0 0", device, mountPoint));
    EXPECT_EQ (device, "/dev/sdb1");
    EXPECT_EQ (mountPoint, "/media/My Disk");
}

TEST (SystemProbes, VolumeIdentityByDeviceNumber)
{
    TazuTest::TempFolder temp;
    // The second path does not exist yet, so it is judged by the nearest folder above it that
    // does.
    EXPECT_TRUE (Tazu::Drives::areOnSameVolume (temp.get(), temp / "not/yet/there"));
    EXPECT_NE (Tazu::Drives::volumeIdOf (temp.get()), 0u);
    // /proc is a file system of its own with another device number.
    EXPECT_FALSE (Tazu::Drives::areOnSameVolume (temp.get(), juce::File ("/proc")));
}

TEST (SystemProbes, FreeBytesOfTheNearestExistingFolder)
{
    TazuTest::TempFolder temp;
    const auto here = Tazu::Drives::freeBytes (temp.get());
    ASSERT_TRUE (here.has_value());
    EXPECT_GT (*here, 0);
    // A folder still to be made counts with the volume it will be on.
    const auto later = Tazu::Drives::freeBytes (temp / "not/yet/there");
    ASSERT_TRUE (later.has_value());
    // Other processes may write between the two calls, so the values may differ by up to 256 MiB.
    EXPECT_NEAR ((double) *later, (double) *here, 256.0 * 1024 * 1024);
    // A file system without free blocks answers 0, not nothing.
    EXPECT_EQ (Tazu::Drives::freeBytes (juce::File ("/proc")).value_or (-1), 0);
    // An empty path has no folder above it to ask, so there is no value at all, unlike the 0 for a
    // full file system.
    EXPECT_FALSE (Tazu::Drives::freeBytes (juce::File()).has_value());
}

TEST (SystemProbes, RegistryStringsPerHive)
{
    EXPECT_EQ (readRegistryString ("Tazu", "Welko", "ContentPath", "fallback"), "fallback");
    EXPECT_TRUE (writeRegistryString ("Tazu", "Welko", "ContentPath", "/data/Welko library"));
    EXPECT_EQ (readRegistryString ("Tazu", "Welko", "ContentPath", "fallback"), "/data/Welko library");
    // Key and value names match regardless of case, as in the Windows registry.
    EXPECT_EQ (readRegistryString ("tazu", "WELKO", "contentpath", "fallback"), "/data/Welko library");
    EXPECT_EQ (readRegistryString ("Tazu", "Welko", "Other", "fallback"), "fallback");

    // Spelled as UTF-8 bytes, so the text does not depend on the encoding the compiler assumes for
    // the source.
    const std::string other = juce::String (juce::CharPointer_UTF8 ("/Daten/M\xc3\xbcller \xe2\x9c\x93")).toStdString();
    EXPECT_TRUE (writeRegistryString ("Tazu", "Welko", "ContentPath", other));
    EXPECT_EQ (readRegistryString ("Tazu", "Welko", "ContentPath", ""), other);
    // The hive file has the characters themselves, not escapes.
    EXPECT_TRUE (Tazu::Registry::hiveFile (Tazu::Registry::Hive::currentUser).loadFileAsString().contains (juce::String::fromUTF8 (other.c_str())));

    // Values longer than the store's 259 characters read as the default.
    EXPECT_TRUE (writeRegistryString ("Tazu", "Long", "Value", std::string (300, 'a')));
    EXPECT_EQ (readRegistryString ("Tazu", "Long", "Value", "short"), "short");

    // The machine hive is a file of its own.
    using Tazu::Registry::Hive;
    // The same key must be absent before the write, or the read after it would prove nothing.
    EXPECT_FALSE (Tazu::Registry::readString (Hive::localMachine, "Software\\VST", "VSTPluginsPath").has_value());
    EXPECT_TRUE (Tazu::Registry::writeString (Hive::localMachine, "Software\\VST", "VSTPluginsPath", "/vst"));
    EXPECT_EQ (Tazu::Registry::readString (Hive::localMachine, "Software\\VST", "VSTPluginsPath").value_or (""), "/vst");
    EXPECT_NE (Tazu::Registry::hiveFile (Hive::localMachine), Tazu::Registry::hiveFile (Hive::currentUser));

    // A damaged hive is read as empty and never overwritten.
    const auto hive = Tazu::Registry::hiveFile (Hive::localMachine);
    hive.replaceWithText ("{ not json");
    EXPECT_FALSE (Tazu::Registry::readString (Hive::localMachine, "Software\\VST", "VSTPluginsPath").has_value());
    // The write must report failure, since storing a new hive would wipe out whatever could still
    // be saved from the damaged one.
    EXPECT_FALSE (Tazu::Registry::writeString (Hive::localMachine, "Software\\VST", "VSTPluginsPath", "/x"));
    EXPECT_EQ (hive.loadFileAsString(), "{ not json");
    // Clears the damaged file away, so that the machine hive can be used again afterwards.
    hive.deleteFile();
}

TEST (SystemProbes, FileVersionFromTheFixedFileInfo)
{
    TazuTest::TempFolder temp;
    const auto plugin = temp / "plugin.dll";
    // The upper and lower halves of the first word give 3 and 1, the upper half of the second
    // gives 8. The fourth part, 4, is not shown.
    writeFixedFileInfo (plugin, (3u << 16) | 1u, (8u << 16) | 4u, 1000);
    EXPECT_EQ (getFileVersionString (plugin), "3.1.8");

    // Across the reader's chunk boundary.
    for (const size_t leading : { (size_t) 65536 - 8, (size_t) 65536 - 1, (size_t) 65536, (size_t) 200000 })
    {
        writeFixedFileInfo (plugin, (12u << 16) | 300u, 7u << 16, leading);
        EXPECT_EQ (getFileVersionString (plugin), "12.300.7") << leading;
    }

    // The signature alone, as code that checks it holds it, is not the structure.
    {
        juce::MemoryOutputStream out;
        // Each stray signature is followed by a different word than the structure version and by
        // numbers that would read as 9.9.9. The search must go on past all three to the real
        // structure, 2.5.11.
        for (const auto strayVersion : { 0x00000000, 0x04BD0000, 0x00010001 })
        {
            out.writeInt ((int) 0xFEEF04BD);
            out.writeInt (strayVersion);
            out.writeInt (0x00090009);
            out.writeInt (0x00090000);
        }
        out.writeInt ((int) 0xFEEF04BD);
        out.writeInt (0x00010000);
        out.writeInt ((int) ((2u << 16) | 5u));
        out.writeInt ((int) (11u << 16));
        plugin.replaceWithData (out.getData(), out.getDataSize());
        EXPECT_EQ (getFileVersionString (plugin), "2.5.11");
    }

    const auto plain = temp / "plain.bin";
    plain.replaceWithText ("no version here");
    // A file without the structure, a missing file and a folder all give an empty string, so
    // callers need no check of their own beforehand.
    EXPECT_EQ (getFileVersionString (plain), "");
    EXPECT_EQ (getFileVersionString (temp / "missing.dll"), "");
    EXPECT_EQ (getFileVersionString (temp.get()), "");
}

TEST (SystemProbes, PathToFileKeepsTheText)
{
    // The ".." is kept as written instead of being resolved.
    EXPECT_EQ (pathToFile ("/a/b/../c").getFullPathName(), "/a/b/../c");
}

TEST (SystemProbes, RegistryWritersTakeTurns)
{
    // The six threads write different values into the same hive file. If two writes overlapped,
    // one could store the file without the other's value, and a later read would find "missing" or
    // an older number.
    std::vector<std::thread> writers;
    for (int t = 0; t < 6; ++t)
        writers.emplace_back ([t]
                              {
            for (int i = 0; i < 15; ++i)
                writeRegistryString ("Tazu", "Turns", "value" + std::to_string (t), std::to_string (i)); });
    for (auto& w : writers)
        w.join();
    // Each thread counts from 0 to 14, so its last write must be the one that remains.
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ (readRegistryString ("Tazu", "Turns", "value" + std::to_string (t), "missing"), "14") << t;
}
