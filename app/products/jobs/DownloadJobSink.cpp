#include "DownloadJobSink.h"

#include "DownloadCommits.h"

#include "DownloadTemporaries.h"

#include <FileWrites.h>
#include <platform/Drives.h>

#include <atomic>

namespace
{
/** Whether a failed write into the folder failed for want of space: the error says so,
    or the volume has less room left than the file still needed (or hardly any). */
bool isOutOfSpace (const juce::File& folder, juce::int64 stillMissing, Tazu::FileError error)
{
    if (error == Tazu::FileError::noSpace)
        return true;
    const auto free = Tazu::Drives::freeBytes (folder);
    return free.has_value() && *free < juce::jmax ((juce::int64) 65536, stillMissing);
}
} // namespace

DownloadJobSink::DownloadJobSink (const juce::File& targetIn, juce::int64 listedSize, Folders* folders)
    : target (targetIn), limit (juce::jmax ((juce::int64) 0, listedSize)), madeFolders (folders)
{
}

DownloadJobSink::~DownloadJobSink()
{
    discard();
    // The writer removes the temporary file through this object: it must be done first.
    if (writer != nullptr)
        writer->release (*this);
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
    // The writer thread, or another program, may make the same folders meanwhile.
    if (! Tazu::createFolders (folder))
        return false;
    if (madeFolders != nullptr)
    {
        const std::lock_guard<std::mutex> held (madeFolders->lock);
        madeFolders->paths.insert (path);
    }
    return true;
}

void DownloadJobSink::noteFailure (Tazu::FileError error, juce::int64 stillMissing)
{
    outOfSpace = isOutOfSpace (target.getParentDirectory(), stillMissing, error);
}

void DownloadJobSink::closeFile()
{
    file.close();
}

bool DownloadJobSink::openTemporary()
{
    if (file.isOpen())
        return true;
    if (! makeFolder())
        return false;

    // One temporary file per transfer: a name listed twice is fetched twice at once.
    static std::atomic<juce::uint32> nextTemp { 0 };
    temp = downloadtemps::forTarget (target, ++nextTemp);
    auto error = file.createNew (temp);
    if (error == Tazu::FileError::exists && temp.deleteFile())
        error = file.createNew (temp);
    if (error != Tazu::FileError::none)
    {
        noteFailure (error, limit);
        temp = juce::File();
        return false;
    }
    return true;
}

bool DownloadJobSink::writeAll (const char* data, size_t length)
{
    while (length > 0)
    {
        Tazu::FileError error;
        const auto n = file.write (data, juce::jmin (length, streamBufferBytes), error);
        if (n == 0)
        {
            noteFailure (error, limit - bytesWritten);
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
    const bool ok = writeAll (staged.data(), staged.size());
    staged.clear();
    return ok;
}

bool DownloadJobSink::writePiece (const std::vector<char>& piece)
{
    jassert (writer != nullptr && writer->isWriterThread());
    return openTemporary() && writeAll (piece.data(), piece.size());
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
        return openTemporary() && writeAll (data, keep);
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

DownloadJobSink::Commit DownloadJobSink::commit (juce::int64 modifiedMs)
{
    jassert (onWritingThread());
    if (isInvalid() || kept != limit)
        return Commit::failed;

    // Every file, the small ones held in memory too, is written under a temporary name and
    // renamed over its target once whole: no one ever sees a part of it under its name, and
    // a crash leaves only a temporary that the next run removes.
    const auto fail = [this]
    {
        closeFile();
        dropWritten();
        return Commit::failed;
    };

    if (! flushStaged() || ! openTemporary())
        return fail();

    // A full disk can cut a write short without an error: only a file of the whole
    // listed size may replace the target.
    if (const auto size = file.size(); ! size.has_value() || *size != limit)
    {
        noteFailure (Tazu::FileError::noSpace, limit - size.value_or (0));
        return fail();
    }

    const bool dated = modifiedMs == 0 || file.setModifiedTime (modifiedMs);
    if (const auto closed = file.close(); closed != Tazu::FileError::none)
    {
        noteFailure (closed, 0);
        return fail();
    }

    if (! Tazu::moveFileOver (temp, target))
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
    closeFile();
    if (temp != juce::File())
        temp.deleteFile();
    temp = juce::File();
    bytesWritten = 0;
}

void DownloadJobSink::dropWritten()
{
    dropTemporary();
    std::vector<char>().swap (staged); // a finished file's memory goes with it (clear() keeps it)
}
