/*
 * Checksums files piece by piece on several threads while the caller collects the results file by
 * file. The constructor lays out the pieces and starts the readers; each takes the next index from
 * nextPiece, reads that piece without the lock and stores its outcome under it. The last piece of
 * a file wakes get(), which joins the piece checksums in file order. The layout of files and
 * pieces does not change once the threads run, which is why it may be read unlocked.
 */
#include "FileVerificationReader.h"

#include "Crc32cStream.h"

#include <Crc32c.h>

#include <platform/ReadOnlyFile.h>

FileVerificationReader::FileVerificationReader (std::vector<std::pair<juce::File, juce::int64>> list, int threads)
{
    files.resize (list.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        auto& f = files[i];
        f.path = std::move (list[i].first);
        f.size = juce::jmax ((juce::int64) 0, list[i].second);
        f.firstPiece = pieces.size();
        if (f.path == juce::File())
            continue;
        juce::int64 offset = 0;
        // Runs at least once, so an empty file still gets one piece of length 0 and is opened and
        // checked. 20 MiB gives pieces of 8, 8 and 4 MiB.
        do
        {
            const auto length = juce::jmin (pieceBytes, f.size - offset);
            pieces.push_back ({ i, offset, length });
            offset += length;
        } while (offset < f.size);
        f.pieceCount = pieces.size() - f.firstPiece;
        f.remaining = (int) f.pieceCount;
    }
    pieceCrcs.resize (pieces.size());
    pieceBytes_.resize (pieces.size());

    const auto count = (size_t) juce::jlimit (1, maxThreads, juce::jmin (threads, (int) juce::jmax ((size_t) 1, pieces.size())));
    if (! pieces.empty())
        for (size_t i = 0; i < count; ++i)
            readers.emplace_back ([this]
                                  { read(); });
}

FileVerificationReader::~FileVerificationReader()
{
    // Readers look at the flag between pieces, so the joins wait for at most the piece each has in
    // hand.
    abandoned = true;
    for (auto& t : readers)
        t.join();
}

void FileVerificationReader::readPiece (const Piece& piece, char* buffer, juce::uint32& crc, juce::int64& bytes)
{
    const auto& f = files[piece.file];
    bytes = -1;
    Tazu::ReadOnlyFile file (f.path);
    // Each piece checks the size again; a single piece that finds another size makes the whole
    // file fail.
    if (const auto size = file.regularFileSize(); size.has_value() && *size == f.size)
    {
        if (piece.offset == 0 && f.size > pieceBytes)
            file.adviseSequential();
        Tazu::Crc32cStream stream;
        juce::int64 done = 0;
        while (done < piece.length)
        {
            const auto want = (size_t) juce::jmin ((juce::int64) bufferBytes, piece.length - done);
            const auto n = file.readAt (piece.offset + done, buffer, want);
            if (n <= 0)
                break;
            stream.update (buffer, (size_t) n);
            done += n;
        }
        crc = stream.value();
        bytes = done;
    }
}

void FileVerificationReader::read()
{
    juce::HeapBlock<char> buffer (bufferBytes);
    for (;;)
    {
        if (abandoned)
            return;
        const auto index = nextPiece.fetch_add (1);
        if (index >= pieces.size())
            return;

        const auto& piece = pieces[index];
        juce::uint32 crc = 0;
        juce::int64 bytes = -1;
        readPiece (piece, buffer.get(), crc, bytes);

        const std::lock_guard<std::mutex> l (lock);
        pieceCrcs[index] = crc;
        pieceBytes_[index] = bytes;
        auto& f = files[piece.file];
        f.failed = f.failed || bytes < 0;
        if (--f.remaining == 0)
            finished.notify_all();
    }
}

FileVerificationReader::Result FileVerificationReader::get (size_t index)
{
    Result r;
    // A skipped file has no pieces and nothing to wait for; the answer keeps bytesRead at -1.
    if (index >= files.size() || files[index].pieceCount == 0)
        return r;

    std::unique_lock<std::mutex> l (lock);
    finished.wait (l, [this, index]
                   { return files[index].remaining == 0; });

    const auto& f = files[index];
    if (f.failed)
        return r;
    r.bytesRead = 0;
    for (size_t p = f.firstPiece; p < f.firstPiece + f.pieceCount; ++p)
    {
        // Joining needs the length of the appended piece. The sum falls short of the size if a
        // piece ended early, which verifyFiles counts as a failed read.
        r.crc = r.bytesRead == 0 ? pieceCrcs[p] : Tazu::Crc32cStream::combine (r.crc, pieceCrcs[p], (juce::uint64) pieceBytes_[p]);
        r.bytesRead += pieceBytes_[p];
    }
    return r;
}
