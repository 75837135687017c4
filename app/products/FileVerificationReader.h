#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/** Reads and checksums the files of a deep verification on a few threads, ahead of the
    check that walks the list in order: files are cut into pieces, the pieces of all files
    are read side by side, and the CRC-32Cs of a file's pieces are joined in order. Each
    thread holds one read buffer, so the memory does not grow with the files. Made, asked
    and destroyed on one thread (the verifying one); the readers are its own. */
class FileVerificationReader
{
public:
    static constexpr juce::int64 pieceBytes = (juce::int64) 8 << 20;
    // Small enough to stay in a core's cache between the system's copy into it and the
    // checksum's read of it (a 1 MiB buffer made both go to memory: half the speed).
    static constexpr size_t bufferBytes = (size_t) 128 << 10;
    static constexpr int maxThreads = 4;

    struct Result
    {
        juce::uint32 crc = 0;
        juce::int64 bytesRead = -1; // -1: the file could not be opened or is not of its listed size
    };

    /** One entry per listed file: its path (an empty one is skipped) and listed size. */
    FileVerificationReader (std::vector<std::pair<juce::File, juce::int64>> files, int threads = maxThreads);
    ~FileVerificationReader();

    /** Waits for the file at this index and answers its checksum. */
    Result get (size_t index);

    /** Number of reader threads started. */
    int getNumThreads() const { return (int) readers.size(); }

private:
    struct Piece
    {
        size_t file;
        juce::int64 offset, length;
    };
    struct FileState
    {
        juce::File path;
        juce::int64 size = 0;
        size_t firstPiece = 0, pieceCount = 0;
        int remaining = 0; // pieces still being read, under lock
        bool failed = false;
    };

    void read();
    void readPiece (const Piece& piece, char* buffer, juce::uint32& crc, juce::int64& bytes);

    std::vector<FileState> files;
    std::vector<Piece> pieces;
    std::vector<juce::uint32> pieceCrcs;
    std::vector<juce::int64> pieceBytes_;
    std::atomic<size_t> nextPiece { 0 };
    std::atomic<bool> abandoned { false };
    std::mutex lock;
    std::condition_variable finished;
    std::vector<std::thread> readers;

    JUCE_DECLARE_NON_COPYABLE (FileVerificationReader)
};
