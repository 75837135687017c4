#include "PrivateFiles.h"

#include "KnownFolders.h"
#include <OwnFiles.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tazu
{

namespace
{
    bool isOwnFolder (const juce::File& folder)
    {
        struct stat st
        {
        };
        return ::lstat (folder.getFullPathName().toRawUTF8(), &st) == 0 && S_ISDIR (st.st_mode)
               && st.st_uid == ::geteuid();
    }
} // namespace

bool PrivateFiles::createFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return false;
    const auto path = folder.getFullPathName();
    if (! folder.exists())
    {
        folder.getParentDirectory().createDirectory();
        if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return isOwnFolder (folder) && tighten (folder);
}

bool PrivateFiles::tighten (const juce::File& file)
{
    struct stat st
    {
    };
    const auto path = file.getFullPathName().toRawUTF8();
    if (::lstat (path, &st) != 0 || S_ISLNK (st.st_mode))
        return false;
    if ((st.st_mode & 0077) == 0)
        return true;
    return ::chmod (path, st.st_mode & 07700) == 0;
}

bool PrivateFiles::createFile (const juce::File& file)
{
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        ::close (fd);
    return tighten (file);
}

juce::File PrivateFiles::prepareApplicationDataFolder()
{
    const auto folder = KnownFolders::applicationDataFolder();
    const auto legacy = KnownFolders::legacyApplicationDataFolder();

    struct stat st
    {
    };
    const bool legacyIsFolder = legacy != folder && ::lstat (legacy.getFullPathName().toRawUTF8(), &st) == 0
                                && S_ISDIR (st.st_mode) && st.st_uid == ::geteuid();
    if (legacyIsFolder && ! folder.exists() && ! folder.isAChildOf (legacy) && OwnFiles::mayAdoptOlderDataFolder (legacy))
    {
        folder.getParentDirectory().createDirectory();
        if (std::rename (legacy.getFullPathName().toRawUTF8(), folder.getFullPathName().toRawUTF8()) != 0
            && legacy.copyDirectoryTo (folder))
            legacy.deleteRecursively();
        if (folder.isDirectory())
            OwnFiles::noteOlderDataFolderAdopted(); // at most once: a folder there later stays there
    }

    return prepareFolderAndLog (folder);
}

} // namespace Tazu
