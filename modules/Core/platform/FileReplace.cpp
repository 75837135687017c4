#include "FileReplace.h"

#include "../Utf8Text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tazu
{

namespace
{
    mode_t currentUmask()
    {
        // Reading the mask through umask() would change it for every thread for a moment.
        auto status = Utf8Text::loadFile (juce::File ("/proc/self/status"));
        for (auto& line : juce::StringArray::fromLines (status))
            if (line.startsWith ("Umask:"))
                return (mode_t) std::strtol (line.fromFirstOccurrenceOf (":", false, false).trim().toRawUTF8(), nullptr, 8) & 0777;
        return 022;
    }

    /** Follows symbolic links so that the link itself survives the rename. */
    juce::String resolvedPath (const juce::File& target)
    {
        auto path = target.getFullPathName();
        if (! target.isSymbolicLink())
            return path;

        char resolved[PATH_MAX];
        if (realpath (path.toRawUTF8(), resolved) != nullptr)
            return Utf8Text::fromCString (resolved);
        return target.getLinkedTarget().getFullPathName();
    }

    bool writeAll (int fd, const char* bytes, size_t size)
    {
        while (size > 0)
        {
            const auto written = ::write (fd, bytes, size);
            if (written < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }
            bytes += written;
            size -= (size_t) written;
        }
        return true;
    }

    void syncFolder (const juce::String& folder)
    {
        const int fd = ::open (folder.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
        {
            ::fsync (fd);
            ::close (fd);
        }
    }
} // namespace

FileReplaceResult replaceFileContent (const juce::File& target, const void* data, size_t size)
{
    const auto path = resolvedPath (target);
    const juce::File file (path);
    const auto folder = file.getParentDirectory().getFullPathName();

    struct stat existing
    {
    };
    const bool exists = ::stat (path.toRawUTF8(), &existing) == 0;
    if (exists && (! S_ISREG (existing.st_mode) || ::access (path.toRawUTF8(), W_OK) != 0))
        return FileReplaceResult::failed; // a folder, or a file we may not write: left as it is

    auto pattern = (folder + "/." + file.getFileName() + ".tmp-XXXXXX").toStdString();
    const int fd = ::mkostemp (pattern.data(), O_CLOEXEC);
    if (fd < 0)
    {
        // A full disk would break the in-place write midway too: the old content stays.
        if (errno == ENOSPC || errno == EDQUOT)
            return FileReplaceResult::failed;
        return FileReplaceResult::noSiblingFile;
    }

    bool ok = true;
    if (exists)
    {
        ok = ::fchmod (fd, existing.st_mode & 07777) == 0;
        if (::fchown (fd, existing.st_uid, existing.st_gid) != 0)
        {
            // Only a privileged process may hand a file to another owner; keep ours.
        }
    }
    else
    {
        ok = ::fchmod (fd, 0666 & ~currentUmask()) == 0;
    }

    ok = ok && writeAll (fd, static_cast<const char*> (data), size);
    ok = ok && ::fdatasync (fd) == 0;
    ok = (::close (fd) == 0) && ok;
    ok = ok && ::rename (pattern.c_str(), path.toRawUTF8()) == 0;

    if (! ok)
    {
        ::unlink (pattern.c_str());
        return FileReplaceResult::failed;
    }

    syncFolder (folder);
    return FileReplaceResult::replaced;
}

} // namespace Tazu
