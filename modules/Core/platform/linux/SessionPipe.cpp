/*
 * Carries bytes both ways between two processes over a pair of FIFOs in a private folder. create
 * makes the folder and the FIFOs and opens the reading end; connect, on the other side, checks
 * owner and mode and opens both ends. The creator's writing end opens at its first write after the
 * other side has connected. close, also run by the destructor, ends the connection, and on the
 * creator's side it deletes the FIFOs and the folder.
 */
#include "SessionPipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace Tazu
{
namespace
{
    // The creator reads "up" and writes "down"; the other side the reverse.
    juce::String upPath (const juce::String& base) { return base + ".up"; }
    juce::String downPath (const juce::String& base) { return base + ".down"; }

    bool isPrivateTo (const struct stat& info, juce::uint32 owner)
    {
        // No permission bit may be set for group or others: 0600 passes, while 0640 leaves 040 and
        // fails.
        return info.st_uid == owner && (info.st_mode & 077) == 0;
    }

    // Opens one FIFO and sets fd, or sets error and returns false with no descriptor left open.
    // The path is examined before the open and the descriptor after it; the same inode and device
    // show that both looks saw the same object.
    bool openChecked (const juce::String& fifo, int flags, juce::uint32 owner, int& fd, juce::String& error)
    {
        struct stat before
        {
        }, after {};
        if (lstat (fifo.toRawUTF8(), &before) != 0 || ! S_ISFIFO (before.st_mode) || ! isPrivateTo (before, owner))
        {
            error = "not a private pipe: " + fifo;
            return false;
        }
        // O_NONBLOCK keeps the open from waiting for the other end: reading opens at once, writing
        // fails with ENXIO when nobody reads.
        fd = open (fifo.toRawUTF8(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
        {
            error = "cannot open " + fifo + ": " + juce::String (strerror (errno));
            return false;
        }
        if (fstat (fd, &after) != 0 || after.st_ino != before.st_ino || after.st_dev != before.st_dev || ! S_ISFIFO (after.st_mode)
            || ! isPrivateTo (after, owner))
        {
            error = "pipe changed while opening: " + fifo;
            ::close (fd);
            fd = -1;
            return false;
        }
        return true;
    }

    // Writes with SIGPIPE blocked on this thread; a SIGPIPE raised meanwhile is taken back.
    ssize_t writeWithoutSignal (int fd, const void* data, size_t size)
    {
        sigset_t pipeSignal, previous;
        sigemptyset (&pipeSignal);
        sigaddset (&pipeSignal, SIGPIPE);
        pthread_sigmask (SIG_BLOCK, &pipeSignal, &previous);

        sigset_t pendingBefore;
        sigpending (&pendingBefore);
        // A SIGPIPE that was already pending belongs to someone else and must not be consumed
        // below.
        const bool wasPending = sigismember (&pendingBefore, SIGPIPE) == 1;

        const auto written = ::write (fd, data, size);
        const auto savedErrno = errno;

        if (written < 0 && savedErrno == EPIPE && ! wasPending)
        {
            const timespec zero { 0, 0 };
            // The signal must be taken before the mask is restored, or it would be delivered at
            // that moment. The zero timeout keeps this from blocking.
            sigtimedwait (&pipeSignal, nullptr, &zero);
        }
        pthread_sigmask (SIG_SETMASK, &previous, nullptr);
        // The calls after write may have changed errno, which writeAll examines.
        errno = savedErrno;
        return written;
    }
} // namespace

SessionPipe::~SessionPipe()
{
    close();
}

std::unique_ptr<SessionPipe> SessionPipe::create (const juce::File& parentFolder, const juce::String& name)
{
    // The name must stay a plain entry of the new folder, so separators and a leading dot are
    // refused.
    if (! parentFolder.isDirectory() || name.isEmpty() || name.containsAnyOf ("/\\") || name.startsWithChar ('.'))
        return nullptr;

    auto pattern = parentFolder.getChildFile ("tazu-session-XXXXXX").getFullPathName().toStdString();
    if (mkdtemp (pattern.data()) == nullptr)
        return nullptr;

    std::unique_ptr<SessionPipe> pipe (new SessionPipe());
    // Set together with folder and path before the FIFOs are made: on an early return the
    // destructor runs close, which then removes whatever exists.
    pipe->isCreator = true;
    pipe->folder = juce::File (juce::String (pattern));
    pipe->path = pipe->folder.getChildFile (name).getFullPathName();

    if (mkfifo (upPath (pipe->path).toRawUTF8(), 0600) != 0 || mkfifo (downPath (pipe->path).toRawUTF8(), 0600) != 0)
        return nullptr;

    // Our read end opens at once; the write end opens once the other side reads.
    pipe->readFd = open (upPath (pipe->path).toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (pipe->readFd < 0)
        return nullptr;
    return pipe;
}

std::unique_ptr<SessionPipe> SessionPipe::connect (const juce::String& pipePath, juce::uint32 expectedOwner, juce::String& error)
{
    if (! pipePath.startsWithChar ('/') || pipePath.contains ("/../"))
    {
        error = "not a full pipe path";
        return nullptr;
    }

    const auto folderPath = juce::File (pipePath).getParentDirectory().getFullPathName();
    struct stat folderInfo
    {
    };
    // With a folder closed to other users, they cannot swap the FIFOs inside it. lstat also
    // refuses a link in the folder's place.
    if (lstat (folderPath.toRawUTF8(), &folderInfo) != 0 || ! S_ISDIR (folderInfo.st_mode) || ! isPrivateTo (folderInfo, expectedOwner))
    {
        error = "pipe folder is not private to its user: " + folderPath;
        return nullptr;
    }

    std::unique_ptr<SessionPipe> pipe (new SessionPipe());
    pipe->path = pipePath;
    // Opening "down" for reading first lets the creator's writing end open from then on. Opening
    // "up" for writing needs the creator's reading end, which create has already opened.
    if (! openChecked (downPath (pipePath), O_RDONLY, expectedOwner, pipe->readFd, error)
        || ! openChecked (upPath (pipePath), O_WRONLY, expectedOwner, pipe->writeFd, error))
        return nullptr;
    return pipe;
}

// Can be called repeatedly: true once the end is open, false while the creator still waits for the
// other side.
bool SessionPipe::openWriteEnd()
{
    if (writeFd >= 0)
        return true;
    if (! isCreator)
        return false;
    // Fails (ENXIO) until the other side has its read end open.
    writeFd = open (downPath (path).toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    return writeFd >= 0;
}

// Returns the number of bytes read, 0 when the time is up, and -1 when the other side has gone or
// an error occurred. A negative timeoutMs waits without limit.
int SessionPipe::read (void* buffer, int maxBytes, int timeoutMs)
{
    if (readFd < 0 || maxBytes <= 0)
        return -1;

    // A fixed end time keeps interrupted waits from adding up: with 100 ms allowed and 40 gone,
    // the next poll gets about 60.
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        int wait = -1;
        if (timeoutMs >= 0)
            wait = juce::jmax (0, (int) (end - juce::Time::getMillisecondCounterHiRes()));

        // A write end with no reader reports POLLERR: the other side has gone.
        pollfd fds[2] = { { readFd, POLLIN, 0 }, { writeFd, 0, 0 } };
        const int ready = poll (fds, writeFd >= 0 ? 2 : 1, wait);
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (ready == 0)
            return 0;

        // Incoming data is handled before any sign of a closed end, so bytes sent just before the
        // other side left are still delivered.
        if ((fds[0].revents & (POLLIN | POLLHUP)) != 0)
        {
            const auto got = ::read (readFd, buffer, (size_t) maxBytes);
            if (got > 0)
                return (int) got;
            if (got == 0)
                return -1; // the writer closed
            if (errno != EAGAIN && errno != EINTR)
                return -1;
        }
        if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0)
            return -1;
        if (writeFd >= 0 && (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return -1;
        // The poll woke without data and the time is used up.
        if (wait == 0)
            return 0;
    }
}

// Writes all bytes or returns false, and part of the data may then already be sent. The time limit
// counts only when the pipe is full; unlike in read, a negative one means no waiting.
bool SessionPipe::writeAll (const void* data, size_t size, int timeoutMs)
{
    if (! openWriteEnd())
        return false;

    const auto* bytes = static_cast<const char*> (data);
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (size > 0)
    {
        const auto written = writeWithoutSignal (writeFd, bytes, size);
        if (written > 0)
        {
            // A write may take only a part: of 10000 bytes with 4096 accepted, 5904 remain for the
            // next round.
            bytes += written;
            size -= (size_t) written;
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return false;

        const int wait = juce::jmax (0, (int) (end - juce::Time::getMillisecondCounterHiRes()));
        if (wait == 0)
            return false;
        // Sleeps until the pipe has room. After an interruption revents is still 0, and the loop
        // tries the write again.
        pollfd fd { writeFd, POLLOUT, 0 };
        if (poll (&fd, 1, wait) < 0 && errno != EINTR)
            return false;
        if ((fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return false;
    }
    return true;
}

void SessionPipe::close()
{
    if (readFd >= 0)
        ::close (readFd);
    if (writeFd >= 0)
        ::close (writeFd);
    // Makes a second close harmless, such as the destructor's after an explicit one.
    readFd = writeFd = -1;

    // Only the creator deletes the files; the connected side just closes its descriptors.
    if (isCreator && path.isNotEmpty())
    {
        unlink (upPath (path).toRawUTF8());
        unlink (downPath (path).toRawUTF8());
        rmdir (folder.getFullPathName().toRawUTF8());
        isCreator = false;
    }
}
} // namespace Tazu
