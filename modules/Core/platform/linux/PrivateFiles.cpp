/*
 * Creates files and folders for their owner alone and narrows the mode of those that already
 * exist.
 */
#include "PrivateFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tazu
{

bool PrivateFiles::isOwnFolder (const juce::File& folder)
{
    struct stat st
    {
    };
    return ::lstat (folder.getFullPathName().toRawUTF8(), &st) == 0 && S_ISDIR (st.st_mode)
           && st.st_uid == ::geteuid();
}

bool PrivateFiles::renameFolder (const juce::File& folder, const juce::File& target)
{
    return std::rename (folder.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

bool PrivateFiles::createFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return false;
    const auto path = folder.getFullPathName();
    if (! folder.exists())
    {
        folder.getParentDirectory().createDirectory();
        // EEXIST is accepted because another process may have made the folder since the check;
        // isOwnFolder then decides whether it can be used.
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
    // chmod follows links, so a link is refused before its target could be changed.
    if (::lstat (path, &st) != 0 || S_ISLNK (st.st_mode))
        return false;
    if ((st.st_mode & 0077) == 0)
        return true;
    // Drops the group and other bits and keeps the rest: 0644 becomes 0600, 0755 becomes 0700.
    return ::chmod (path, st.st_mode & 07700) == 0;
}

bool PrivateFiles::createFile (const juce::File& file)
{
    // The mode applies only to a new file, so an existing one needs tighten; its content stays.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        ::close (fd);
    return tighten (file);
}

} // namespace Tazu
