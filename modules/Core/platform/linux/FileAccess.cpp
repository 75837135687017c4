/*
 * Answers questions about paths and makes or removes single files and folders by direct system
 * calls, reporting failure through the return value alone.
 */
#include "FileAccess.h"

#include "../../Utf8Text.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tazu::FileAccess
{
namespace
{
    bool check (const juce::File& path, int mode)
    {
        const auto text = path.getFullPathName();
        if (text.isEmpty())
            return false;
        // AT_EACCESS tests with the effective ids, which are the ones a later open will use; the
        // default would be the real ids.
        return faccessat (AT_FDCWD, text.toRawUTF8(), mode, AT_EACCESS) == 0;
    }
} // namespace

// lstat looks at the link itself, so a dangling link exists too.
bool exists (const juce::File& path)
{
    const auto text = path.getFullPathName();
    struct stat info
    {
    };
    return text.isNotEmpty() && lstat (text.toRawUTF8(), &info) == 0;
}

bool mayRead (const juce::File& path) { return check (path, R_OK); }
bool mayWrite (const juce::File& path) { return check (path, W_OK); }
bool mayExecute (const juce::File& path) { return check (path, X_OK); }

// True only if no class of user has a write bit: 0444 passes, 0644 does not. A path that cannot be
// examined counts as not read-only.
bool isReadOnly (const juce::File& path)
{
    const auto text = path.getFullPathName();
    struct stat info
    {
    };
    if (text.isEmpty() || stat (text.toRawUTF8(), &info) != 0)
        return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

juce::String realPath (const juce::File& path)
{
    char buffer[PATH_MAX];
    if (::realpath (path.getFullPathName().toRawUTF8(), buffer) == nullptr)
        return {};
    return Utf8Text::fromCString (buffer);
}

// O_EXCL makes an existing file, or a link of that name, a failure. A write shorter than the text
// also gives false.
bool createNewFile (const juce::File& file, const juce::String& text)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const auto* bytes = text.toRawUTF8();
    const auto length = strlen (bytes);
    const bool written = ::write (fd, bytes, length) == (ssize_t) length;
    // close stands first so that it runs even after a failed write.
    return ::close (fd) == 0 && written;
}

bool removeFile (const juce::File& file)
{
    return ::unlink (file.getFullPathName().toRawUTF8()) == 0;
}

bool makeFolder (const juce::File& folder)
{
    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0;
}

// lstat keeps a link to an own file from passing.
bool isOwnPlainFile (const juce::File& path)
{
    struct stat info
    {
    };
    return ::lstat (path.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) && info.st_uid == ::geteuid();
}
} // namespace Tazu::FileAccess
