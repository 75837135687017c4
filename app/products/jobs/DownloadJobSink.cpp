#include "DownloadJobSink.h"

#include "DownloadCommits.h"

#include "DownloadTemporaries.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
/** Whether a failed write into the folder failed for want of space: the error says so,
    or the volume has less room left than the file still needed (or hardly any). */
bool isOutOfSpace (const juce::File& folder, juce::int64 stillMissing, int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return true;

    struct statvfs fs
    {
    };
    if (::statvfs (folder.getFullPathName().toRawUTF8(), &fs) != 0)
        return false;
    const auto blocks = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail; // root may use the reserve
    const auto free = (juce::int64) blocks * (juce::int64) fs.f_frsize;
    return free < juce::jmax ((juce::int64) 65536, stillMissing);
}

constexpr int createFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;

// One temporary name per transfer: a name listed twice is fetched twice at once.
std::atomic<juce::uint32> nextTemp { 0 };
constexpr mode_t createMode = 0644;

bool setModifiedTime (int fd, juce::int64 ms)
{
    struct timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;
    auto seconds = ms / 1000;
    auto rest = ms % 1000;
    if (rest < 0)
    {
        rest += 1000;
        --seconds;
    }
    times[1].tv_sec = (time_t) seconds;
    times[1].tv_nsec = (long) rest * 1000000;
    return ::futimens (fd, times) == 0;
}
} // namespace

DownloadJobSink::DownloadJobSink (const juce::File& targetIn, juce::int64 listedSize, Folders* folders)
    : target (targetIn), limit (juce::jmax ((juce::int64) 0, listedSize)), madeFolders (folders)
{
}

DownloadJobSink::~DownloadJobSink()
{
    discard();
}

bool DownloadJobSink::onReceivingThread() const
{
    return writer == nullptr || ! writer->isWriterThread();
}

bool DownloadJobSink::onWritingThread() const
{
    return writer == nullptr || writer->isWriterThread();
}

void DownloadJobSink::writeThrough (DownloadCommits* w)
{
    jassert (onReceivingThread());
    writer = limit > inMemoryBytes ? w : nullptr;
}

bool DownloadJobSink::makeFolder()
{
    const auto folder = target.getParentDirectory();
    const auto path = folder.getFullPathName();
    if (madeFolders != nullptr)
    {
        const std::lock_guard<std::mutex> held (madeFolders->lock);
        if (madeFolders->paths.count (path) != 0)
            return true;
    }
    // Another thread (the writer, or another program) may make the same folders meanwhile,
    // on which juce::File::createDirectory fails: a folder found there is no failure.
    std::error_code error;
    std::filesystem::create_directories (std::filesystem::u8path (path.toRawUTF8()), error);
    if (! folder.isDirectory())
        return false;
    if (madeFolders != nullptr)
    {
        const std::lock_guard<std::mutex> held (madeFolders->lock);
        madeFolders->paths.insert (path);
    }
    return true;
}

void DownloadJobSink::noteFailure (int error, juce::int64 stillMissing)
{
    outOfSpace = isOutOfSpace (target.getParentDirectory(), stillMissing, error);
}

void DownloadJobSink::closeFd()
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
}

bool DownloadJobSink::openTemporary()
{
    if (fd >= 0)
        return true;
    if (! makeFolder())
        return false;

    temp = downloadtemps::forTarget (target, ++nextTemp);
    const auto path = temp.getFullPathName().toRawUTF8();
    fd = ::open (path, createFlags, createMode);
    if (fd < 0 && errno == EEXIST && ::unlink (path) == 0)
        fd = ::open (path, createFlags, createMode);
    if (fd < 0)
    {
        noteFailure (errno, limit);
        temp = juce::File();
        return false;
    }
    return true;
}

bool DownloadJobSink::writeAll (int to, const char* data, size_t length)
{
    while (length > 0)
    {
        const auto n = ::write (to, data, juce::jmin (length, streamBufferBytes));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            noteFailure (n < 0 ? errno : ENOSPC, limit - bytesWritten);
            return false;
        }
        bytesWritten += (juce::int64) n;
        data += n;
        length -= (size_t) n;
    }
    return true;
}

bool DownloadJobSink::flushStaged()
{
    if (staged.empty())
        return true;
    if (! openTemporary())
        return false;
    const bool ok = writeAll (fd, staged.data(), staged.size());
    staged.clear();
    return ok;
}

bool DownloadJobSink::writePiece (const std::vector<char>& piece)
{
    jassert (writer != nullptr && writer->isWriterThread());
    return openTemporary() && writeAll (fd, piece.data(), piece.size());
}

bool DownloadJobSink::write (const char* data, size_t length)
{
    jassert (onReceivingThread());
    if (isInvalid())
        return false;

    checksum.update (data, length);
    const auto room = (size_t) juce::jmax ((juce::int64) 0, limit - kept);
    const auto keep = juce::jmin (room, length);
    if (keep == 0)
        return true;
    kept += (juce::int64) keep;

    if (limit <= inMemoryBytes)
    {
        if (staged.capacity() < (size_t) limit)
            staged.reserve ((size_t) limit);
        staged.insert (staged.end(), data, data + keep);
        return true;
    }

    if (staged.capacity() < streamBufferBytes)
        staged.reserve (streamBufferBytes);
    if (writer != nullptr)
    {
        // The writer appends the pieces in order; a failed write comes back as its result.
        const auto space = streamBufferBytes - juce::jmin (streamBufferBytes, staged.size());
        const auto first = juce::jmin (space, keep);
        staged.insert (staged.end(), data, data + first);
        if (staged.size() >= streamBufferBytes)
        {
            writer->addPiece (*this, std::move (staged));
            piecesHanded = true;
            staged = std::vector<char>();
            staged.reserve (juce::jmax (streamBufferBytes, keep - first));
            staged.insert (staged.end(), data + first, data + keep);
        }
        return true;
    }
    if (staged.size() + keep > streamBufferBytes && ! flushStaged())
        return false;
    if (keep >= streamBufferBytes)
        return openTemporary() && writeAll (fd, data, keep);
    staged.insert (staged.end(), data, data + keep);
    return true;
}

void DownloadJobSink::restart()
{
    jassert (onReceivingThread());
    discard();
    checksum.reset();
    kept = 0;
}

std::optional<DownloadJobSink::Commit> DownloadJobSink::commitUnnamed (juce::int64 modifiedMs)
{
    fd = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
    if (fd < 0)
    {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return std::nullopt; // no unnamed files here
        noteFailure (errno, limit);
        dropWritten();
        return Commit::failed;
    }

    // A full disk can cut a write short without an error: only a file of the whole
    // listed size may take the target's name.
    struct stat info
    {
    };
    if (! writeAll (fd, staged.data(), staged.size()))
    {
        dropWritten();
        return Commit::failed;
    }
    if (::fstat (fd, &info) != 0 || (juce::int64) info.st_size != limit)
    {
        noteFailure (ENOSPC, limit - (juce::int64) info.st_size);
        dropWritten();
        return Commit::failed;
    }
    const bool dated = modifiedMs == 0 || setModifiedTime (fd, modifiedMs);

    // A new name takes the file at once; an existing file (or link) is replaced through a
    // temporary name.
    const auto self = "/proc/self/fd/" + std::to_string (fd);
    const auto linkTo = [&self] (const juce::File& name)
    { return ::linkat (AT_FDCWD, self.c_str(), AT_FDCWD, name.getFullPathName().toRawUTF8(), AT_SYMLINK_FOLLOW) == 0; };
    bool linked = linkTo (target);
    if (! linked && errno == EEXIST)
    {
        temp = downloadtemps::forTarget (target, ++nextTemp);
        linked = linkTo (temp) || (errno == EEXIST && ::unlink (temp.getFullPathName().toRawUTF8()) == 0 && linkTo (temp));
        if (! linked)
            temp = juce::File();
    }
    if (! linked)
    {
        // Linking is not possible here (no /proc, say): the bytes are still in memory.
        closeFd();
        bytesWritten = 0;
        return std::nullopt;
    }

    const auto closed = ::close (fd);
    fd = -1;
    const auto& named = temp != juce::File() ? temp : target;
    if (closed != 0 || (named == temp && std::rename (temp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0))
    {
        noteFailure (closed != 0 ? errno : 0, 0);
        if (named == target)
            ::unlink (target.getFullPathName().toRawUTF8());
        dropWritten();
        return Commit::failed;
    }
    temp = juce::File();
    staged.clear();
    return dated ? Commit::written : Commit::writtenWithoutDate;
}

DownloadJobSink::Commit DownloadJobSink::commit (juce::int64 modifiedMs)
{
    jassert (onWritingThread());
    if (isInvalid() || kept != limit)
        return Commit::failed;

    // A file held in memory is written to an unnamed file in the target's folder and
    // linked under its name once whole: no one ever sees a part of it there, and a crash
    // leaves nothing. Where the file system has no unnamed files, a temporary name does.
    if (fd < 0 && limit <= inMemoryBytes)
    {
        if (! makeFolder())
            return Commit::failed;
        if (const auto done = commitUnnamed (modifiedMs))
            return *done;
    }

    const auto fail = [this]
    {
        closeFd();
        dropWritten();
        return Commit::failed;
    };

    if (! flushStaged() || ! openTemporary())
        return fail();

    // A full disk can cut a write short without an error: only a file of the whole
    // listed size may replace the target.
    struct stat info
    {
    };
    if (::fstat (fd, &info) != 0 || (juce::int64) info.st_size != limit)
    {
        noteFailure (ENOSPC, limit - (juce::int64) info.st_size);
        return fail();
    }

    const bool dated = modifiedMs == 0 || setModifiedTime (fd, modifiedMs);
    const auto closed = ::close (fd);
    fd = -1;
    if (closed != 0)
    {
        noteFailure (errno, 0);
        return fail();
    }

    if (std::rename (temp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return fail();
    temp = juce::File();
    return dated ? Commit::written : Commit::writtenWithoutDate;
}

void DownloadJobSink::discard()
{
    jassert (onReceivingThread());
    if (writer == nullptr)
    {
        dropWritten();
        return;
    }
    // The temporary file belongs to the writer's thread: it goes there, after the piece
    // being written (if any), and the pieces still waiting are never written.
    if (piecesHanded)
        writer->addDrop (*this);
    piecesHanded = false;
    std::vector<char>().swap (staged);
}

void DownloadJobSink::dropTemporary()
{
    jassert (onWritingThread());
    closeFd();
    if (temp != juce::File())
        ::unlink (temp.getFullPathName().toRawUTF8());
    temp = juce::File();
    bytesWritten = 0;
}

void DownloadJobSink::dropWritten()
{
    dropTemporary();
    std::vector<char>().swap (staged); // a finished file's memory goes with it (clear() keeps it)
}
