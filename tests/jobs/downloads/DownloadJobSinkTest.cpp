#include <Crc32c.h>
#include <FileTimes.h>
#include <TestEnvironment.h>
#include <jobs/DownloadJobSink.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
constexpr juce::int64 listedTime = 1700000000000;

juce::MemoryBlock randomBytes (juce::int64 size, int seed)
{
    juce::MemoryBlock block ((size_t) size);
    juce::Random (seed).fillBitsRandomly (block.getData(), block.getSize());
    return block;
}

/** Feeds the bytes in pieces of the given size, as transfers deliver them. */
bool feed (DownloadJobSink& sink, const juce::MemoryBlock& bytes, size_t piece)
{
    for (size_t at = 0; at < bytes.getSize(); at += piece)
        if (! sink.write (static_cast<const char*> (bytes.getData()) + at, juce::jmin (piece, bytes.getSize() - at)))
            return false;
    return true;
}

int partFilesIn (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, false, "*.tazu-part").size();
}
} // namespace

TEST (DownloadJobSink, FilesAppearWholeWithTheirDateWhetherHeldInMemoryOrStreamed)
{
    const auto big = DownloadJobSink::inMemoryBytes + 300001; // streamed to a temporary file
    const struct
    {
        const char* what;
        juce::int64 size;
        bool targetExists;
    } cases[] = {
        { "small, new", 5000, false },
        { "small over an old file", 5000, true },
        { "empty, new", 0, false },
        { "large, new", big, false },
        { "large over an old file", big, true },
    };

    for (const auto& c : cases)
    {
        TazuTest::TempFolder temp;
        const auto target = temp / "Sub/Folder/File.wav";
        if (c.targetExists)
        {
            ASSERT_TRUE (target.getParentDirectory().createDirectory());
            ASSERT_TRUE (target.replaceWithText ("the previous version"));
        }
        const auto bytes = randomBytes (c.size, (int) c.size);

        std::set<juce::String> made;
        DownloadJobSink sink (target, c.size, &made);
        // All but the last piece: the old file (or none) is what is under the name so far.
        const auto most = juce::jmax ((juce::int64) 0, c.size - 1000);
        ASSERT_TRUE (feed (sink, juce::MemoryBlock (bytes.getData(), (size_t) most), 16384)) << c.what;
        if (c.targetExists)
            EXPECT_EQ (target.loadFileAsString(), "the previous version") << c.what;
        else
            EXPECT_FALSE (target.exists()) << c.what;
        ASSERT_TRUE (feed (sink, juce::MemoryBlock (static_cast<const char*> (bytes.getData()) + most, (size_t) (c.size - most)), 16384));

        EXPECT_EQ (sink.crc(), crc32c (bytes)) << c.what;
        EXPECT_EQ (sink.commit (listedTime), DownloadJobSink::Commit::written) << c.what;
        juce::MemoryBlock onDisk;
        EXPECT_TRUE (c.size == 0 || target.loadFileAsData (onDisk)) << c.what;
        EXPECT_TRUE (onDisk == bytes) << c.what;
        const auto attributes = FileTimes::read (target);
        ASSERT_TRUE (attributes.has_value()) << c.what;
        EXPECT_EQ (attributes->modifiedMs, listedTime) << c.what;
        EXPECT_EQ (partFilesIn (target.getParentDirectory()), 0) << c.what;
    }
}

TEST (DownloadJobSink, ALinkAtTheTargetIsReplacedAndWhatItPointsToStaysUntouched)
{
    TazuTest::TempFolder temp;
    const auto elsewhere = temp / "Elsewhere/keep.txt";
    ASSERT_TRUE (elsewhere.getParentDirectory().createDirectory());
    ASSERT_TRUE (elsewhere.replaceWithText ("not ours"));
    const auto target = temp / "Library/File.wav";
    ASSERT_TRUE (target.getParentDirectory().createDirectory());
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()), 0);

    const auto bytes = randomBytes (4000, 1);
    DownloadJobSink sink (target, 4000, nullptr);
    ASSERT_TRUE (feed (sink, bytes, 1000));
    EXPECT_EQ (sink.commit (0), DownloadJobSink::Commit::written);

    EXPECT_EQ (elsewhere.loadFileAsString(), "not ours");
    EXPECT_FALSE (target.isSymbolicLink());
    juce::MemoryBlock onDisk;
    EXPECT_TRUE (target.loadFileAsData (onDisk));
    EXPECT_TRUE (onDisk == bytes);
}

TEST (DownloadJobSink, OnlyTheListedSizeIsKeptAndAnIncompleteFileNeverAppears)
{
    for (const auto size : { (juce::int64) 3000, DownloadJobSink::inMemoryBytes + 5000 })
    {
        TazuTest::TempFolder temp;
        const auto target = temp / "File.wav";

        // More than listed: checksummed in full, the listed size kept (the size check of
        // the job refuses such a transfer before it commits).
        {
            const auto bytes = randomBytes (size + 10, 2);
            DownloadJobSink sink (target, size, nullptr);
            ASSERT_TRUE (feed (sink, bytes, 4096));
            EXPECT_EQ (sink.received(), size + 10);
            EXPECT_EQ (sink.crc(), crc32c (bytes));
        }
        EXPECT_FALSE (target.exists()) << size; // dropped without a commit
        EXPECT_EQ (partFilesIn (temp.get()), 0) << size;

        // Fewer than listed, or restarted after a failed attempt: nothing is committed.
        {
            const auto bytes = randomBytes (size - 1, 3);
            DownloadJobSink sink (target, size, nullptr);
            ASSERT_TRUE (feed (sink, bytes, 4096));
            EXPECT_EQ (sink.commit (0), DownloadJobSink::Commit::failed) << size;
            sink.restart();
            EXPECT_EQ (sink.received(), 0);
        }
        EXPECT_FALSE (target.exists()) << size;
        EXPECT_EQ (partFilesIn (temp.get()), 0) << size;
    }

    // A folder that cannot be made: the write of a streamed file fails at once.
    TazuTest::TempFolder temp;
    ASSERT_TRUE ((temp / "blocker").replaceWithText ("a file where a folder should be"));
    DownloadJobSink sink (temp / "blocker/File.wav", DownloadJobSink::inMemoryBytes + 1, nullptr);
    const auto bytes = randomBytes (DownloadJobSink::inMemoryBytes + 1, 4);
    EXPECT_FALSE (feed (sink, bytes, DownloadJobSink::streamBufferBytes));
}
