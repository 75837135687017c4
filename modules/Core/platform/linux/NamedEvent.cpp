/*
 * Implements an event shared between processes as a marker file in a private folder. The event is
 * set while someone holds an exclusive flock on the marker, so the kernel clears it when the
 * setter dies. NamedEvent creates and removes the marker, or leaves it to a forked holder for a
 * while. NamedEventWaiter sleeps in poll on an inotify watch of the folder and on an eventfd for
 * stop requests, and probes the lock after each wake-up. waitForEventOrStop records the setting it
 * saw, and waitForResetOrStop compares against that record, so it belongs after it.
 */
#include "NamedEvent.h"

#include "KnownFolders.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Tazu
{
namespace
{
    bool ensurePrivateFolder (const juce::File& folder)
    {
        const auto path = folder.getFullPathName();
        // mkdir makes one level only. If parents are missing, createDirectory makes them all, and
        // chmod then narrows the last folder, whose mode came from the umask.
        if (mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        {
            if (! folder.createDirectory())
                return false;
            chmod (path.toRawUTF8(), 0700);
        }
        struct stat info
        {
        };
        // An existing path is accepted only as a real folder of this user; lstat makes a link
        // fail.
        return lstat (path.toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == geteuid();
    }
} // namespace

juce::File NamedEvent::defaultFolder()
{
    return KnownFolders::runtimeFolder().getChildFile ("tazu-events");
}

NamedEvent::NamedEvent (const juce::String& name, const juce::File& eventFolder)
    : folder (eventFolder), marker (eventFolder.getChildFile (fileNameFor (name)))
{
    valid = ensurePrivateFolder (folder);
}

NamedEvent::~NamedEvent()
{
    reset();
}

bool NamedEvent::set()
{
    if (! valid)
        return false;
    if (lockFd >= 0)
        return true;

    // Lock a fresh file, then move it into place: a waiter never sees an unlocked marker of a live setter.
    auto pattern = folder.getChildFile (".pending-XXXXXX").getFullPathName().toStdString();
    // mkostemp writes the chosen name back into pattern, which rename and unlink then use.
    const int fd = mkostemp (pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    if (flock (fd, LOCK_EX) != 0 || fstat (fd, &info) != 0 || rename (pattern.c_str(), marker.getFullPathName().toRawUTF8()) != 0)
    {
        unlink (pattern.c_str());
        close (fd);
        return false;
    }
    lockFd = fd;
    // The inode survives the rename and identifies this setter's marker later.
    markerInode = (juce::uint64) info.st_ino;
    return true;
}

void NamedEvent::reset()
{
    if (lockFd < 0)
        return;
    struct stat info
    {
    };
    // Another setter may have renamed its own marker over this one, and that one must stay. The
    // check comes before the close because an open descriptor keeps the inode number from being
    // reused.
    if (lstat (marker.getFullPathName().toRawUTF8(), &info) == 0 && (juce::uint64) info.st_ino == markerInode)
        unlink (marker.getFullPathName().toRawUTF8());
    close (lockFd);
    lockFd = -1;
    markerInode = 0;
}

// Hands the lock to a detached process that keeps the event set for the given time, even if this
// process ends. On a false result after a failed fork, this object still holds the event.
bool NamedEvent::keepSetFor (int milliseconds)
{
    if (lockFd < 0)
        return false;
    if (milliseconds <= 0)
    {
        reset();
        return true;
    }

    // Everything the holder uses is made before the fork: between fork and _exit only
    // async-signal-safe calls run, as other threads of this process may hold any lock.
    const auto path = marker.getFullPathName().toStdString();
    const auto inode = markerInode;
    const int keep = lockFd;
    timespec until {};
    clock_gettime (CLOCK_MONOTONIC, &until);
    until.tv_sec += milliseconds / 1000;
    until.tv_nsec += (long) (milliseconds % 1000) * 1000000L;
    // Carries into the seconds: 1500 ms added to 700000000 ns gives one second and 1200000000 ns,
    // which becomes two seconds and 200000000 ns.
    if (until.tv_nsec >= 1000000000L)
    {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    rlimit files {};
    // Upper bound for the close loop, used if close_range fails; an unlimited or huge limit is
    // capped at 65535.
    const int lastFd = getrlimit (RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                           ? (int) juce::jmin ((rlim_t) 65536, files.rlim_cur) - 1
                           : 65535;

    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        // The first child ends at once, so the holder is nobody's child to wait for.
        const pid_t holder = fork();
        // _exit skips the exit handlers and stdio buffers copied from the parent.
        if (holder != 0)
            _exit (holder > 0 ? 0 : 1);

        // The holder keeps only the marker's lock: no pipe or socket of this process stays open.
        if ((keep > 0 && syscall (SYS_close_range, 0u, (unsigned) keep - 1, 0u) != 0)
            || syscall (SYS_close_range, (unsigned) keep + 1, ~0u, 0u) != 0)
            for (int fd = 0; fd <= lastFd; ++fd)
                if (fd != keep)
                    close (fd);
        // Handlers and the signal mask were inherited; with defaults and nothing blocked, these
        // signals end the holder.
        for (const int number : { SIGTERM, SIGINT, SIGHUP })
            ::signal (number, SIG_DFL);
        sigset_t none;
        sigemptyset (&none);
        sigprocmask (SIG_SETMASK, &none, nullptr);

        // The deadline is absolute, so resuming after a signal does not lengthen the wait.
        while (clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
        {
        }
        struct stat info
        {
        };
        if (lstat (path.c_str(), &info) == 0 && (juce::uint64) info.st_ino == inode)
            unlink (path.c_str());
        _exit (0);
    }

    int status = 0;
    while (waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return false;

    // The holder's copy of the descriptor keeps the lock.
    close (lockFd);
    lockFd = -1;
    markerInode = 0;
    return true;
}

bool NamedEvent::isSet() const
{
    return isMarkerLive (marker);
}

namespace
{
    /** While a live setter holds the marker, a number that tells this setting from others
        (its inode and change time: renaming it into place sets the latter), else 0. */
    juce::uint64 liveSetting (const juce::File& markerFile)
    {
        // O_NONBLOCK keeps the open from hanging if the path is a FIFO.
        const int fd = open (markerFile.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return 0;
        struct stat info
        {
        };
        juce::uint64 live = 0;
        if (fstat (fd, &info) == 0 && S_ISREG (info.st_mode))
        {
            // Shared probes do not block each other, so several waiters cannot mistake one another
            // for a setter.
            if (flock (fd, LOCK_SH | LOCK_NB) == 0)
                flock (fd, LOCK_UN); // nobody holds it: left behind by a setter that died
            else if (errno == EWOULDBLOCK)
                live = juce::jmax ((juce::uint64) 1, ((juce::uint64) info.st_ino * 1000003u) ^ ((juce::uint64) info.st_ctim.tv_sec * 1000000000u + (juce::uint64) info.st_ctim.tv_nsec));
        }
        close (fd);
        return live;
    }
} // namespace

bool NamedEvent::isMarkerLive (const juce::File& markerFile)
{
    return liveSetting (markerFile) != 0;
}

NamedEventWaiter::NamedEventWaiter (const juce::String& name, const juce::File& folder)
    : marker (folder.getChildFile (NamedEvent::fileNameFor (name)))
{
    if (! ensurePrivateFolder (folder))
        return;
    stopFd = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    watchFd = inotify_init1 (IN_CLOEXEC | IN_NONBLOCK);
    // IN_CLOSE_WRITE also reports a setter that dies, as its descriptor was open for writing. The
    // read-only probes in liveSetting do not raise it, so waiters do not wake themselves.
    valid = stopFd >= 0 && watchFd >= 0
            && inotify_add_watch (watchFd, folder.getFullPathName().toRawUTF8(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM) >= 0;
}

NamedEventWaiter::~NamedEventWaiter()
{
    if (watchFd >= 0)
        close (watchFd);
    if (stopFd >= 0)
        close (stopFd);
}

void NamedEventWaiter::stop()
{
    if (stopFd >= 0)
    {
        const juce::uint64 one = 1;
        [[maybe_unused]] const auto written = write (stopFd, &one, sizeof (one));
    }
}

bool NamedEventWaiter::consumeStop()
{
    // Reading sets the counter back to 0, so several stops before one read count as one. A stop
    // sent before the wait begins is kept.
    juce::uint64 count = 0;
    return read (stopFd, &count, sizeof (count)) == (ssize_t) sizeof (count) && count > 0;
}

// A set event wins over a pending stop and over an expired timeout, as it is checked first. A
// negative timeout waits without limit.
NamedEventWaiter::Result NamedEventWaiter::waitForEventOrStop (int timeoutMs)
{
    if (! valid)
        return Result::failed;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        // The watch exists before the check, so a marker made in between still wakes us.
        seenSetting = liveSetting (marker);
        if (seenSetting != 0)
            return Result::set;

        int wait = -1;
        if (timeoutMs >= 0)
        {
            wait = (int) (deadline - juce::Time::getMillisecondCounterHiRes());
            if (wait <= 0)
                return Result::timedOut;
        }

        pollfd fds[2] = { { stopFd, POLLIN, 0 }, { watchFd, POLLIN, 0 } };
        const int ready = poll (fds, 2, wait);
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            return Result::failed;
        }
        if ((fds[0].revents & POLLIN) != 0 && consumeStop())
            return Result::stopped;
        if ((fds[1].revents & POLLIN) != 0)
        {
            char buffer[4096];
            // Pending events must be drained, or the next poll would return at once.
            while (read (watchFd, buffer, sizeof (buffer)) > 0)
            {
            }
        }
        if ((fds[0].revents | fds[1].revents) & (POLLERR | POLLNVAL))
            return Result::failed;
    }
}

// Needs only the eventfd, so it works even if the watch could not be made. Here a negative timeout
// acts like 0 and looks once.
bool NamedEventWaiter::waitForStop (int timeoutMs)
{
    if (stopFd < 0)
        return false;
    pollfd fd { stopFd, POLLIN, 0 };
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        const int wait = juce::jmax (0, (int) (deadline - juce::Time::getMillisecondCounterHiRes()));
        const int ready = poll (&fd, 1, wait);
        if (ready > 0 && consumeStop())
            return true;
        if (ready < 0 && errno == EINTR)
            continue;
        if (wait == 0 || ready == 0)
            return false;
    }
}

// False means the setting seen earlier is over, even if a new one has already replaced it; true
// means stop, or that waiting failed.
bool NamedEventWaiter::waitForResetOrStop()
{
    if (! valid)
        return true;
    // Every change of the folder wakes us (the marker removed, replaced, or its last setter
    // gone); the look every second only backs that up.
    for (;;)
    {
        if (liveSetting (marker) != seenSetting)
            return false;

        pollfd fds[2] = { { stopFd, POLLIN, 0 }, { watchFd, POLLIN, 0 } };
        const int ready = poll (fds, 2, 1000);
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            return true;
        }
        if ((fds[0].revents & POLLIN) != 0 && consumeStop())
            return true;
        if ((fds[1].revents & POLLIN) != 0)
        {
            char buffer[4096];
            while (read (watchFd, buffer, sizeof (buffer)) > 0)
            {
            }
        }
        if ((fds[0].revents | fds[1].revents) & (POLLERR | POLLNVAL))
            return true;
    }
}
} // namespace Tazu
