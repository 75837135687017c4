// Replacing files where writes fail: a lowered file size limit, POSIX modes and links, a
// folder made immutable, a full small file system (Linux).

#include "JsonFileTestData.h"

#include <JsonFile.h>
#include <JsonText.h>
#include <TestEnvironment.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Tazu;

namespace
{
using JsonFileTestData::bigDocument;
using JsonFileTestData::bytesOf;

int modeOf (const juce::File& f)
{
    struct stat st
    {
    };
    ::stat (f.getFullPathName().toRawUTF8(), &st);
    return (int) (st.st_mode & 07777);
}

/** Lets files grow to at most `limit` bytes while it lives; writes beyond fail with EFBIG. */
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t limit)
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit lowered = saved;
        lowered.rlim_cur = limit;
        setrlimit (RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }
    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
};
} // namespace

TEST (FileWrites, AFailedWriteLeavesTheOldFileIntactAndNoTemporaryBehind)
{
    TazuTest::TempFolder temp;
    const auto f = temp / "settings.json";
    JsonFile json (f);
    setValueAtPath (json.data, "/kept", "old value");
    ASSERT_TRUE (json.save());
    const auto before = bytesOf (f);

    json.data = bigDocument(); // far more than the limit below
    {
        FileSizeLimit limit (4096);
        EXPECT_FALSE (json.save());
    }

    EXPECT_EQ (bytesOf (f), before);
    EXPECT_EQ (temp.get().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 1);
    JsonFile fresh (temp / "new/settings.json");
    fresh.data = bigDocument();
    {
        FileSizeLimit limit (4096);
        EXPECT_FALSE (fresh.save());
    }
    EXPECT_FALSE ((temp / "new/settings.json").exists()); // no empty file left behind
    EXPECT_TRUE ((temp / "new").findChildFiles (juce::File::findFiles, false).isEmpty());

    EXPECT_TRUE (json.save()); // the in-memory data is still there
    EXPECT_EQ (JsonFile (f).getString ("/key399", {}), juce::String::repeatedString ("v", 40));
}

TEST (FileWrites, ReplacementKeepsPermissionsAndSymbolicLinks)
{
    TazuTest::TempFolder temp;
    const auto real = temp / "real.json";
    ASSERT_TRUE (real.replaceWithText ("{}"));
    ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 0640), 0);

    const auto link = temp / "link.json";
    ASSERT_TRUE (real.createSymbolicLink (link, true));

    JsonFile json (link);
    setValueAtPath (json.data, "/a", 1);
    ASSERT_TRUE (json.save());

    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (bytesOf (real), "{\r\n  \"a\": 1\r\n}");
    EXPECT_EQ (modeOf (real), 0640);

    const auto fresh = temp / "fresh.json";
    ASSERT_TRUE (writeTextInPlace (fresh, "x"));
    const auto mask = ::umask (022);
    ::umask (mask);
    EXPECT_EQ (modeOf (fresh), 0666 & ~(int) mask);
}

TEST (FileWrites, FallsBackToTheInPlaceWriteWhereTheFolderTakesNoNewFile)
{
    TazuTest::TempFolder temp;
    const auto folder = temp / "locked";
    ASSERT_TRUE (folder.createDirectory());
    const auto f = folder.getChildFile ("settings.json");
    ASSERT_TRUE (f.replaceWithText ("{\"a\": \"a long old content that must not survive\"}"));

    // A folder that takes no new entries: immutable for root, read-only for anyone else.
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE (fd, 0);
    int flags = 0;
    bool immutable = false;
    if (::geteuid() == 0)
        immutable = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags |= FS_IMMUTABLE_FL, ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0);
    else
        ::chmod (folder.getFullPathName().toRawUTF8(), 0555);

    const bool folderLocked = ! folder.getChildFile ("probe").create().wasOk();
    bool written = false;
    if (folderLocked)
        written = writeTextInPlace (f, "{\"a\": 1}");

    if (immutable)
    {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl (fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close (fd);
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);

    if (! folderLocked)
        GTEST_SKIP() << "this file system cannot lock the folder";
    EXPECT_TRUE (written);
    EXPECT_EQ (bytesOf (f), "{\"a\": 1}");
}

// A full disk is no reason to overwrite in place: that write would fail midway too.
TEST (FileWrites, AFullDiskKeepsTheOldContentEvenWhereNoNewFileFits)
{
    TazuTest::TempFolder temp;
    const auto disk = temp / "disk";
    ASSERT_TRUE (disk.createDirectory());

    // A small file system with room for its root and one file only.
    struct Mount
    {
        juce::String path;
        bool mounted = false;
        ~Mount()
        {
            if (mounted)
                ::umount2 (path.toRawUTF8(), MNT_DETACH);
        }
    } mount { disk.getFullPathName() };
    mount.mounted = ::mount ("tazu-test", mount.path.toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,nr_inodes=2,mode=0755") == 0;
    if (! mount.mounted)
        GTEST_SKIP() << "cannot mount a small file system here";

    const auto f = disk.getChildFile ("settings.json");
    ASSERT_TRUE (f.replaceWithText ("{\"old\": true}"));
    ASSERT_FALSE (disk.getChildFile ("probe").create().wasOk()); // no room for another file

    const juce::String large = juce::String::repeatedString ("x", 200000);
    EXPECT_FALSE (writeTextInPlace (f, large));
    const auto after = bytesOf (f);
    EXPECT_TRUE (after == "{\"old\": true}") << after.length() << " bytes: " << after.substring (0, 40);
}
