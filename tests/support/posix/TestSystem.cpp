/*
 * Answers the tests' questions about the system with POSIX calls, /proc and inotify, and sets up
 * conditions that are hard to get otherwise, such as undeletable files, read-only mounts or
 * failing writes. The scoped classes make their change in the constructor, note in a public flag
 * whether it worked, and undo it in the destructor. Mounting needs privileges, so a test has to
 * look at the flag before relying on the change.
 */
#include "TestSystem.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace TazuTest
{

bool hasPosixModes() { return true; }

const char* const withoutPosixModes = "";

unsigned posixModeOf (const juce::File& file)
{
    struct stat info;
    // The mask drops the file type: 0100644 becomes 0644.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (unsigned) (info.st_mode & 0777) : 0u;
}

juce::int64 peakMemoryBytes()
{
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB, so 2048 becomes 2097152 bytes.
    return (juce::int64) usage.ru_maxrss * 1024;
}

bool makeSymbolicLink (const juce::File& target, const juce::File& link)
{
    return ::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
}

juce::String missingDriveRoot() { return "/nowhere"; }

bool canMakeSymbolicLinks() { return true; }

const char* const withoutSymbolicLinks = "";

bool runsAsRoot() { return ::geteuid() == 0; }

bool processIsRunning (int pid) { return ::kill (pid, 0) == 0; }

void killProcess (int pid) { ::kill (pid, SIGKILL); }

bool setPosixMode (const juce::File& file, unsigned mode)
{
    return ::chmod (file.getFullPathName().toRawUTF8(), (mode_t) mode) == 0;
}

// The group changes first, because a process that has given up user 0 may no longer change its
// group freely.
bool becomeNobody() { return ::setegid (65534) == 0 && ::seteuid (65534) == 0; }

// Reverse order: the user must be root again before the group can be set.
bool becomeRootAgain() { return ::seteuid (0) == 0 && ::setegid (0) == 0; }

bool makeFifo (const juce::File& file) { return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0; }

std::vector<int> threadIds()
{
    // On Linux the main thread's id equals the process id, so it goes in first and the loop leaves
    // it out.
    const int main = (int) ::getpid();
    std::vector<int> ids { main };
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (const auto id = task.getFileName().getIntValue(); id != main)
            ids.push_back (id);
    return ids;
}

bool threadWaitsOnALock (int threadId)
{
    // The system call it sits in, and its arguments; "running" when in none.
    const auto call = juce::File ("/proc/self/task/" + juce::String (threadId) + "/syscall").loadFileAsString();
    // The text before the first space is the call's number; "running" has no space, stays whole
    // and doesn't match.
    return call.upToFirstOccurrenceOf (" ", false, false) == juce::String (SYS_futex);
}

bool releaseFifoReader (const juce::File& fifo, int timeoutMs)
{
    const auto path = fifo.getFullPathName().toStdString();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    for (;;)
    {
        // Without O_NONBLOCK this open would wait for a reader; with it, ENXIO says none is there
        // yet, and any other error ends the wait at once.
        if (const auto fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
        {
            ::close (fd);
            return true;
        }
        if (errno != ENXIO || std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

namespace
{
    bool setImmutable (const juce::File& file, bool on)
    {
        // Opened read-only, because an immutable file can't be opened for writing and the flag
        // could then not be cleared.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
        int flags = 0;
        bool ok = fd >= 0 && ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close (fd);
        return ok;
    }
} // namespace

ScopedUndeletable::ScopedUndeletable (const juce::File& f) : file (f)
{
    immutable = runsAsRoot(); // root deletes anything else
    // Deleting a name needs write permission on its folder, so users other than root are stopped
    // by a read-only parent.
    active = immutable ? setImmutable (file, true) : file.getParentDirectory().setReadOnly (true);
}

ScopedUndeletable::~ScopedUndeletable()
{
    if (active)
        immutable ? (void) setImmutable (file, false) : (void) file.getParentDirectory().setReadOnly (false);
}

ScopedUndeletableFolderFiles::ScopedUndeletableFolderFiles (const juce::File& f) : folder (f)
{
    // The folder's contents are lost for good; the destructor removes only the file put in its
    // place.
    folder.deleteRecursively();
    active = folder.replaceWithText ("a file, not a folder");
}

ScopedUndeletableFolderFiles::~ScopedUndeletableFolderFiles()
{
    if (active)
        folder.deleteFile();
}

ScopedTmpfs::ScopedTmpfs (const juce::File& folderIn, const char* options, const char* source) : folder (folderIn)
{
    folder.createDirectory();
    mounted = ::mount (source, folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options) == 0;
    if (! mounted)
        error = juce::String (std::strerror (errno)) + " (needs root or CAP_SYS_ADMIN)";
}

ScopedTmpfs::~ScopedTmpfs()
{
    // MNT_DETACH unhooks the mount even while files on it are still open.
    if (mounted)
        ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
}

ScopedReadOnlyMount::ScopedReadOnlyMount (const juce::File& folderIn) : folder (folderIn)
{
    const auto path = folder.getFullPathName().toRawUTF8();
    mounted = ::mount (path, path, nullptr, MS_BIND, nullptr) == 0;
    // A bind mount ignores MS_RDONLY when it is created, so a second, remounting call is needed.
    readOnly = mounted && ::mount (nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

ScopedReadOnlyMount::~ScopedReadOnlyMount()
{
    if (mounted)
        ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
}

ScopedFileSizeLimit::ScopedFileSizeLimit (juce::int64 bytes)
{
    struct rlimit limit
    {
    };
    if (::getrlimit (RLIMIT_FSIZE, &limit) != 0)
        return;
    saved[0] = (juce::int64) limit.rlim_cur;
    saved[1] = (juce::int64) limit.rlim_max;
    savedHandler = std::signal (SIGXFSZ, SIG_IGN); // the write fails (EFBIG) instead
    // Only the soft limit drops; the hard one stays, so the destructor may raise it again without
    // privileges.
    limit.rlim_cur = (rlim_t) bytes;
    active = ::setrlimit (RLIMIT_FSIZE, &limit) == 0;
}

bool ScopedFileSizeLimit::available() { return true; }

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    struct rlimit limit
    {
    };
    limit.rlim_cur = (rlim_t) saved[0];
    limit.rlim_max = (rlim_t) saved[1];
    if (active)
        ::setrlimit (RLIMIT_FSIZE, &limit);
    std::signal (SIGXFSZ, savedHandler);
}

FolderNameEvents::FolderNameEvents (const juce::File& folder) : fd (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
{
    if (fd >= 0)
        ::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_CREATE | IN_MODIFY | IN_MOVED_TO);
}

FolderNameEvents::~FolderNameEvents()
{
    if (fd >= 0)
        ::close (fd);
}

bool FolderNameEvents::available() { return true; }

// Reads until the non-blocking descriptor is empty, so events of other names are used up too and a
// later call won't see them.
std::vector<std::string> FolderNameEvents::take (const juce::String& name)
{
    std::vector<std::string> events;
    alignas (inotify_event) char buffer[65536];
    for (ssize_t n; (n = ::read (fd, buffer, sizeof (buffer))) > 0;)
        for (char* at = buffer; at < buffer + n;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (at);
            // Records vary in length: a header plus len bytes of padded name. Stepping on before
            // the test below keeps its continue from looping on one record.
            at += sizeof (inotify_event) + event->len;
            if (event->len == 0 || name != juce::String::fromUTF8 (event->name))
                continue;
            if ((event->mask & IN_CREATE) != 0)
                events.push_back ("create");
            if ((event->mask & IN_MODIFY) != 0)
                events.push_back ("modify");
            if ((event->mask & IN_MOVED_TO) != 0)
                events.push_back ("moved in");
        }
    return events;
}

} // namespace TazuTest
