#pragma once

#include "../Crc32cStream.h"

#include <juce_core/juce_core.h>
#include <platform/WritableFile.h>

#include <mutex>
#include <optional>
#include <set>
#include <vector>

/** Where one transfer's bytes go, checksummed as they arrive. A file of up to
    inMemoryBytes stays in memory until it is checked and is then written in one go to a
    temporary file beside its target; a larger one is streamed to that temporary file. Either
    is renamed over the target once whole, so the target's name never shows a part of it.
    Only a file of the whole listed size ever appears under the target's name, and the
    previous file stays until then. Nothing is synced: a file cut short by a crash fails
    its next verification.

    Threads: without a writer, one thread at a time uses the sink (the download's thread,
    which may hand a finished one to a DownloadCommits writer for commit). With a writer
    (writeThrough, streamed files only), the receiving thread calls write, restart and
    discard, which checksum the bytes and hand pieces of streamBufferBytes to the writer;
    the writer thread alone touches the temporary file (writePiece, dropWritten, commit).
    Once a finished sink is handed over for commit, the receiving thread leaves it alone
    until DownloadCommits::finish. */
class DownloadCommits;

class DownloadJobSink
{
public:
    static constexpr juce::int64 inMemoryBytes = (juce::int64) 1 << 20;
    /** The largest single write, about the size of the pieces a transfer delivers: a
        piece goes to the file in one call, and the page cache is filled in small folios. */
    static constexpr size_t streamBufferBytes = (size_t) 1 << 16;

    /** The folders already made by one download, shared by its sinks (any thread). */
    struct Folders
    {
        std::mutex lock;
        std::set<juce::String> paths;
    };

    /** madeFolders remembers the folders already made by this download. */
    DownloadJobSink (const juce::File& target, juce::int64 listedSize, Folders* madeFolders);
    ~DownloadJobSink();

    /** Streams the pieces of a file larger than inMemoryBytes through the writer's thread
        instead of writing them here; a smaller file ignores it. nullptr writes in line again
        (only while the writer has nothing of this sink waiting). Receiving thread. */
    void writeThrough (DownloadCommits* writer);

    /** False when the bytes cannot be kept (the folder or file cannot be made, or a write
        failed). Bytes beyond the listed size are checksummed but not kept. */
    bool write (const char* data, size_t length);

    /** A failed attempt: the next one starts afresh (with a writer, the pieces still
        waiting are taken back and the temporary file goes on the writer's thread). */
    void restart();

    enum class Commit
    {
        written,
        writtenWithoutDate, // the file is there, its date could not be set
        failed
    };

    /** Puts the received bytes under the target's name with the given modification time
        (ms since 1970; 0 keeps the time of writing). */
    Commit commit (juce::int64 modifiedMs);

    /** Drops whatever was received; a temporary file goes (with a writer, on its thread,
        and the pieces still waiting are never written). Receiving thread. */
    void discard();

    /** Writer thread: appends one piece to the temporary file; false when it failed. */
    bool writePiece (const std::vector<char>& piece);
    /** Writer thread (or the only thread): closes and removes the temporary file. */
    void dropTemporary();
    /** The same, and frees the memory held: only once the sink was handed over for its
        commit (or without a writer), as the receiving thread fills that memory. */
    void dropWritten();

    juce::uint32 crc() const { return checksum.value(); }
    /** Bytes held in memory for the file. */
    size_t heldBytes() const { return staged.capacity(); }
    juce::int64 received() const { return (juce::int64) checksum.length(); }
    const juce::File& getTarget() const { return target; }
    bool isInvalid() const { return target == juce::File(); }
    /** The last failure was for want of disk space. */
    bool wasOutOfSpace() const { return outOfSpace; }

private:
    bool makeFolder();
    bool openTemporary();
    bool flushStaged();
    bool writeAll (const char* data, size_t length);
    void noteFailure (Tazu::FileError error, juce::int64 stillMissing);
    void closeFile();
    bool onReceivingThread() const;
    bool onWritingThread() const;

    juce::File target;
    juce::File temp;
    juce::int64 limit = 0;
    Folders* madeFolders = nullptr;
    Tazu::Crc32cStream checksum;
    std::vector<char> staged; // the whole file (in memory) or the next piece to write (streamed)
    juce::int64 kept = 0; // bytes accepted so far, at most limit
    DownloadCommits* writer = nullptr; // streams through this writer's thread
    bool piecesHanded = false; // pieces of this attempt went to the writer (receiving thread)
    // The writing side: the writer's thread when there is one.
    juce::int64 bytesWritten = 0; // bytes written to the temporary file
    Tazu::WritableFile file; // the temporary file while streaming (or the target, written directly)
    bool outOfSpace = false;

    JUCE_DECLARE_NON_COPYABLE (DownloadJobSink)
};
