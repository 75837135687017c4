/*
 * Follows a downloaded file from its received pieces to its final name. A sink is made for a
 * target and its listed size, is fed with write, and is then committed either directly or by
 * DownloadCommits, which takes sinks through add and hands out their results after finish. Sizes
 * are chosen around DownloadJobSink::inMemoryBytes, because larger files go through a temporary
 * file instead of memory. The bytes come from fixed seeds, so checksums and disk contents can be
 * compared exactly, and leftover *.tazu-part files are counted at the end of many cases.
 */
#include <Crc32c.h>
#include <FileTimes.h>
#include <TestEnvironment.h>
#include <TestSystem.h>
#include <jobs/DownloadCommits.h>
#include <jobs/DownloadJobSink.h>

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <thread>

namespace
{
// Milliseconds, but a whole number of seconds, so a file system that keeps no fractions still
// returns exactly this value.
constexpr juce::int64 listedTime = 1700000000000;

// The same size and seed give the same bytes in each run, so a failure can be repeated.
juce::MemoryBlock randomBytes (juce::int64 size, int seed)
{
    juce::MemoryBlock block ((size_t) size);
    juce::Random (seed).fillBitsRandomly (block.getData(), block.getSize());
    return block;
}

/** Feeds the bytes in pieces of the given size, as transfers deliver them. */
bool feed (DownloadJobSink& sink, const juce::MemoryBlock& bytes, size_t piece)
{
    // The last piece is whatever remains: 5000 bytes fed in pieces of 16384 make a single write of
    // 5000. An empty block makes no write at all and still counts as success.
    for (size_t at = 0; at < bytes.getSize(); at += piece)
        if (! sink.write (static_cast<const char*> (bytes.getData()) + at, juce::jmin (piece, bytes.getSize() - at)))
            return false;
    return true;
}

// Looks at the folder itself, not below it. A folder that was never made gives 0, so the count
// also works for targets whose folder may not exist.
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
        // In the cases without an old file neither Sub nor Folder exists yet, so the sink has to
        // make both levels itself.
        const auto target = temp / "Sub/Folder/File.wav";
        if (c.targetExists)
        {
            ASSERT_TRUE (target.getParentDirectory().createDirectory());
            ASSERT_TRUE (target.replaceWithText ("the previous version"));
        }
        const auto bytes = randomBytes (c.size, (int) c.size);

        DownloadJobSink::Folders made;
        DownloadJobSink sink (target, c.size, &made);
        // All but the last piece: the old file (or none) is what is under the name so far.
        const auto most = juce::jmax ((juce::int64) 0, c.size - 1000);
        // For 5000 bytes this feeds 4000 and leaves 1000 for the second call. For the empty file
        // both calls feed nothing, so write is never called and commit alone has to create the
        // file.
        ASSERT_TRUE (feed (sink, juce::MemoryBlock (bytes.getData(), (size_t) most), 16384)) << c.what;
        if (c.targetExists)
            EXPECT_EQ (target.loadFileAsString(), "the previous version") << c.what;
        else
            EXPECT_FALSE (target.exists()) << c.what;
        ASSERT_TRUE (feed (sink, juce::MemoryBlock (static_cast<const char*> (bytes.getData()) + most, (size_t) (c.size - most)), 16384));

        // The checksum is asked for before commit, so it must already cover what was received.
        EXPECT_EQ (sink.crc(), crc32c (bytes)) << c.what;
        EXPECT_EQ (sink.commit (listedTime), DownloadJobSink::Commit::written) << c.what;
        juce::MemoryBlock onDisk;
        // An empty file is not loaded, and onDisk stays empty to match. That the file exists is
        // then shown by its attributes, read just below.
        EXPECT_TRUE (c.size == 0 || target.loadFileAsData (onDisk)) << c.what;
        EXPECT_TRUE (onDisk == bytes) << c.what;
        const auto attributes = FileTimes::read (target);
        // Has to stop the test here, because the next check dereferences the optional.
        ASSERT_TRUE (attributes.has_value()) << c.what;
        EXPECT_EQ (attributes->modifiedMs, listedTime) << c.what;
        EXPECT_EQ (partFilesIn (target.getParentDirectory()), 0) << c.what;
    }
}

TEST (DownloadJobSink, NothingIsEverWrittenUnderTheTargetsName)
{
    // The name appears once, with the whole file: a reader (or a crash) never finds a part
    // of it there, however many pieces the file was written in.
    const struct
    {
        const char* what;
        juce::int64 size;
        bool targetExists;
        const char* appears;
    } cases[] = {
        { "small, new", 200000, false, "moved in" },
        { "small over an old file", 200000, true, "moved in" },
        { "large, new", DownloadJobSink::inMemoryBytes + 300001, false, "moved in" },
    };
    if (! TazuTest::FolderNameEvents::available())
        GTEST_SKIP() << "no record of a folder's name events on this system";
    for (const auto& c : cases)
    {
        TazuTest::TempFolder temp;
        const auto target = temp / "Library/File.wav";
        ASSERT_TRUE (target.getParentDirectory().createDirectory());
        if (c.targetExists)
        {
            ASSERT_TRUE (target.replaceWithText ("the previous version"));
        }
        // Starts after the old file was written; otherwise that file's own creation would be among
        // the recorded events.
        TazuTest::FolderNameEvents events (target.getParentDirectory());
        ASSERT_TRUE (events.ok());

        const auto bytes = randomBytes (c.size, 7);
        DownloadJobSink sink (target, c.size, nullptr);
        ASSERT_TRUE (feed (sink, bytes, 16384)) << c.what;
        EXPECT_EQ (sink.commit (listedTime), DownloadJobSink::Commit::written) << c.what;

        // The whole list is compared, so a creation under this name, or a second event of whatever
        // kind, fails the test just as a missing move does.
        EXPECT_EQ (events.take (target.getFileName()), std::vector<std::string> { c.appears }) << c.what;
        juce::MemoryBlock onDisk;
        EXPECT_TRUE (target.loadFileAsData (onDisk) && onDisk == bytes) << c.what;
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
    if (! TazuTest::canMakeSymbolicLinks())
        GTEST_SKIP() << TazuTest::withoutSymbolicLinks;
    // The link goes from target to elsewhere: opening target for writing would follow it and
    // overwrite keep.txt.
    ASSERT_TRUE (TazuTest::makeSymbolicLink (elsewhere, target));

    const auto bytes = randomBytes (4000, 1);
    DownloadJobSink sink (target, 4000, nullptr);
    ASSERT_TRUE (feed (sink, bytes, 1000));
    EXPECT_EQ (sink.commit (0), DownloadJobSink::Commit::written);

    EXPECT_EQ (elsewhere.loadFileAsString(), "not ours");
    // The name now holds an ordinary file, which shows that the link itself was replaced and not
    // followed.
    EXPECT_FALSE (target.isSymbolicLink());
    juce::MemoryBlock onDisk;
    EXPECT_TRUE (target.loadFileAsData (onDisk));
    EXPECT_TRUE (onDisk == bytes);
}

TEST (DownloadJobSink, OnlyTheListedSizeIsKeptAndAnIncompleteFileNeverAppears)
{
    // One size that is held in memory and one that is streamed, so both ways of keeping the bytes
    // meet the same rules.
    for (const auto size : { (juce::int64) 3000, DownloadJobSink::inMemoryBytes + 5000 })
    {
        TazuTest::TempFolder temp;
        const auto target = temp / "File.wav";

        // More than listed: checksummed in full, the listed size kept (the size check of
        // the job refuses such a transfer before it commits).
        {
            // The sink lives in an inner scope so that its destructor has run before the checks
            // that follow the scope.
            const auto bytes = randomBytes (size + 10, 2);
            DownloadJobSink sink (target, size, nullptr);
            ASSERT_TRUE (feed (sink, bytes, 4096));
            // Counts what arrived and not what was kept: for a listed size of 3000 this is 3010.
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
            // One byte short is enough to refuse: 2999 received of 3000 listed.
            EXPECT_EQ (sink.commit (0), DownloadJobSink::Commit::failed) << size;
            sink.restart();
            // After restart the sink counts from zero again, ready for another attempt at the same
            // target.
            EXPECT_EQ (sink.received(), 0);
        }
        EXPECT_FALSE (target.exists()) << size;
        EXPECT_EQ (partFilesIn (temp.get()), 0) << size;
    }

    // A folder that cannot be made: the write of a streamed file fails at once.
    TazuTest::TempFolder temp;
    ASSERT_TRUE ((temp / "blocker").replaceWithText ("a file where a folder should be"));
    DownloadJobSink sink (temp / "blocker/File.wav", DownloadJobSink::inMemoryBytes + 1, nullptr);
    // One byte above the in-memory limit, the smallest size that is streamed.
    const auto bytes = randomBytes (DownloadJobSink::inMemoryBytes + 1, 4);
    // feed gives up at the first refused write, so the failure shows without a commit.
    EXPECT_FALSE (feed (sink, bytes, DownloadJobSink::streamBufferBytes));
}

TEST (DownloadCommits, FilesAreWrittenInTheOrderHandedOverAndAfterAFailureNoneIs)
{
    TazuTest::TempFolder temp;
    ASSERT_TRUE ((temp / "blocker").replaceWithText ("a file where a folder should be"));
    // One record of made folders, handed to the sinks of the whole batch.
    DownloadJobSink::Folders made;

    struct Planned
    {
        juce::File target;
        juce::int64 size;
        int seed;
    };
    // The order of the rows matters, since the checks below use their indexes: row 3 overwrites
    // row 1, row 4 fails, and row 5 comes too late.
    const Planned planned[] = {
        { temp / "A/one.wav", 3000, 1 },
        { temp / "A/twice.wav", 4000, 2 },
        { temp / "B/large.wav", DownloadJobSink::inMemoryBytes + 5000, 3 },
        { temp / "A/twice.wav", 4000, 4 }, // the same name again: the later one stays
        { temp / "blocker/bad.wav", 100, 5 }, // its folder cannot be made
        { temp / "A/after.wav", 100, 6 }, // handed over after the failure
    };

    // Declared outside the block so that the sinks outlive commits, which is handed references to
    // them and returns pointers to them in its results.
    std::vector<std::unique_ptr<DownloadJobSink>> sinks;
    std::vector<juce::MemoryBlock> bodies;
    {
        DownloadCommits commits;
        for (const auto& p : planned)
        {
            bodies.push_back (randomBytes (p.size, p.seed));
            sinks.push_back (std::make_unique<DownloadJobSink> (p.target, p.size, &made));
            ASSERT_TRUE (feed (*sinks.back(), bodies.back(), 16384)) << p.target.getFullPathName();
            commits.add (*sinks.back(), listedTime, sinks.back()->heldBytes());
        }
        commits.finish();

        const auto results = commits.takeResults();
        ASSERT_EQ (results.size(), 5u); // the one after the failure is dropped, not reported
        for (size_t i = 0; i < results.size(); ++i)
        {
            // Results come in the order of add, so result i belongs to sink i.
            EXPECT_EQ (results[i].sink, sinks[i].get()) << i;
            EXPECT_EQ (results[i].commit, i == 4 ? DownloadJobSink::Commit::failed : DownloadJobSink::Commit::written) << i;
        }
        // takeResults empties the list: a second call gives nothing until more sinks are done.
        EXPECT_TRUE (commits.takeResults().empty());
    }

    // Row 1 is left out because its name now holds the bytes of row 3; rows 4 and 5 left no file
    // to compare.
    for (const size_t i : { 0, 2, 3 })
    {
        juce::MemoryBlock onDisk;
        ASSERT_TRUE (planned[i].target.loadFileAsData (onDisk)) << i;
        EXPECT_TRUE (onDisk == bodies[i]) << i;
        EXPECT_EQ (FileTimes::read (planned[i].target)->modifiedMs, listedTime) << i;
    }
    EXPECT_FALSE ((temp / "A/after.wav").exists());
    EXPECT_EQ (partFilesIn (temp / "B"), 0);
}

TEST (DownloadCommits, MoreThanMayWaitAtOnceStillArrivesWholeAndInOrder)
{
    // More held in memory than may wait at once: add waits for the writer, and the
    // files all arrive whole.
    TazuTest::TempFolder temp;
    DownloadJobSink::Folders made;
    // Exactly the limit, so these files are still held in memory; one byte more would be streamed.
    const auto size = DownloadJobSink::inMemoryBytes;
    // The division rounds down and 3 is added, so the files together always exceed twice the
    // number of bytes that may wait.
    const int count = (int) (2 * DownloadCommits::maxWaitingBytes / (size_t) size) + 3;
    std::vector<std::unique_ptr<DownloadJobSink>> sinks;
    // Declared after sinks and therefore destroyed before them, so the writer never outlives a
    // sink it was given.
    DownloadCommits commits;
    const auto bytes = randomBytes (size, 9);
    for (int i = 0; i < count; ++i)
    {
        sinks.push_back (std::make_unique<DownloadJobSink> (temp / ("F/" + juce::String (i) + ".wav"), size, &made));
        ASSERT_TRUE (feed (*sinks.back(), bytes, 65536));
        commits.add (*sinks.back(), 0, sinks.back()->heldBytes());
    }
    commits.finish();
    const auto results = commits.takeResults();
    // Stops here if results are missing, as the loop below indexes up to count.
    ASSERT_EQ ((int) results.size(), count);
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ (results[(size_t) i].commit, DownloadJobSink::Commit::written) << i;
        EXPECT_EQ ((temp / ("F/" + juce::String (i) + ".wav")).getSize(), size) << i;
    }
}

TEST (DownloadJobSink, AFolderMadeByAnotherThreadMeanwhileIsNoFailure)
{
    // Two sinks that make the same new folder at once, as the writer thread and the
    // download's thread do: both files arrive, in every round.
    TazuTest::TempFolder temp;
    const auto bytes = randomBytes (100, 5);
    // A race shows only now and then, hence many rounds, each with a folder that does not exist
    // yet.
    for (int round = 0; round < 200; ++round)
    {
        const auto folder = temp / ("R" + juce::String (round) + "/Sub");
        // A meeting point for the two threads: each raises it once its bytes are in and then waits
        // for 2, so both reach commit at nearly the same moment.
        std::atomic<int> ready { 0 };
        DownloadJobSink::Commit results[2] {};
        auto commitOne = [&] (int which)
        {
            DownloadJobSink::Folders made; // each thread its own: neither knows of the other's folder
            DownloadJobSink sink (folder.getChildFile (juce::String (which) + ".wav"), 100, &made);
            sink.write (static_cast<const char*> (bytes.getData()), bytes.getSize());
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            results[which] = sink.commit (0);
        };
        // One commit runs on the new thread and one on this thread. The join must come before the
        // results are read, and before the locals captured by reference go out of scope.
        std::thread other (commitOne, 1);
        commitOne (0);
        other.join();
        ASSERT_EQ (results[0], DownloadJobSink::Commit::written) << round;
        ASSERT_EQ (results[1], DownloadJobSink::Commit::written) << round;
    }
}

namespace
{
/** Feeds the bytes in pieces whose sizes vary around the writer's piece size. */
void feedUneven (DownloadJobSink& sink, const juce::MemoryBlock& bytes)
{
    // Taken in turn and repeated from the start until the bytes run out, which mixes single bytes,
    // exact buffer sizes and pieces larger than a buffer.
    const size_t sizes[] = { 7777, DownloadJobSink::streamBufferBytes, 100001, 1, 65535, 300000 };
    size_t at = 0;
    for (int i = 0; at < bytes.getSize(); ++i)
    {
        const auto n = juce::jmin (sizes[(size_t) i % std::size (sizes)], bytes.getSize() - at);
        // A failed ASSERT returns from this helper only, which is why it has to return void; the
        // calling test goes on and fails with it.
        ASSERT_TRUE (sink.write (static_cast<const char*> (bytes.getData()) + at, n));
        at += n;
    }
}

// False for a file that is missing or unreadable, as well as for one with other contents.
bool holds (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock onDisk;
    return file.loadFileAsData (onDisk) && onDisk == bytes;
}
} // namespace

TEST (DownloadCommits, AStreamedFileLargerThanMayWaitArrivesWholeAndInOrder)
{
    TazuTest::TempFolder temp;
    DownloadJobSink::Folders made;
    // More than twice the bytes that may wait, so the writer must take pieces while others are
    // still being fed.
    const auto size = (juce::int64) (2 * DownloadCommits::maxWaitingBytes) + 12345;
    const auto bytes = randomBytes (size, 11);
    const auto target = temp / "S/large.wav";
    DownloadCommits commits;
    DownloadJobSink sink (target, size, &made);
    // The sink is tied to the writer before its first piece, so that the whole file takes the same
    // way.
    sink.writeThrough (&commits);
    feedUneven (sink, bytes);
    EXPECT_EQ (sink.crc(), Tazu::Crc32c::compute (bytes.getData(), bytes.getSize()));
    commits.add (sink, listedTime, sink.heldBytes());
    // Also needed for lifetime: sink was declared after commits and is destroyed first, so the
    // writer has to be done with it by then.
    commits.finish();

    const auto results = commits.takeResults();
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].commit, DownloadJobSink::Commit::written);
    EXPECT_TRUE (holds (target, bytes));
    EXPECT_EQ (FileTimes::read (target)->modifiedMs, listedTime);
    EXPECT_EQ (partFilesIn (target.getParentDirectory()), 0);
}

TEST (DownloadCommits, AStreamedAttemptThatFailedOrWasDroppedLeavesNothingOfIt)
{
    const auto size = DownloadJobSink::inMemoryBytes * 3 + 999;
    const auto good = randomBytes (size, 12);
    const auto bad = randomBytes (size, 13);
    const juce::MemoryBlock badHalf (bad.getData(), (size_t) size / 2);

    {
        // A failed attempt (half of other bytes), then a good one: only the good file.
        TazuTest::TempFolder temp;
        const auto target = temp / "R/file.wav";
        DownloadCommits commits;
        DownloadJobSink sink (target, size, nullptr);
        sink.writeThrough (&commits);
        feedUneven (sink, badHalf);
        // Called while pieces of the bad half may still be waiting at the writer; none of them may
        // end up in the second attempt.
        sink.restart();
        feedUneven (sink, good);
        // Equal to the checksum of the good bytes alone, so restart must have reset the running
        // value too.
        EXPECT_EQ (sink.crc(), Tazu::Crc32c::compute (good.getData(), good.getSize()));
        commits.add (sink, 0, sink.heldBytes());
        commits.finish();
        ASSERT_EQ (commits.takeResults().size(), 1u);
        EXPECT_TRUE (holds (target, good));
        // Counts files of any name, so a temporary file of the first attempt would be found
        // whatever it was called.
        EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
    }

    for (const bool stopAll : { false, true })
    {
        // Dropped mid-file (the transfer failed for good, or the download stopped): no
        // temporary file, and nothing under the target's name, once the writer is done.
        TazuTest::TempFolder temp;
        const auto target = temp / "C/file.wav";
        DownloadCommits commits;
        DownloadJobSink sink (target, size, nullptr);
        sink.writeThrough (&commits);
        feedUneven (sink, badHalf);
        // Both ways to end early are tried: the sink alone is discarded, or the waiting work is
        // dropped first.
        if (stopAll)
            commits.dropWaiting();
        sink.discard();
        commits.finish();
        // The sink was never passed to add, so there is no result for it.
        EXPECT_TRUE (commits.takeResults().empty()) << stopAll;
        EXPECT_FALSE (target.exists()) << stopAll;
        EXPECT_EQ (partFilesIn (target.getParentDirectory()), 0) << stopAll;
    }
}

TEST (DownloadCommits, AFailedWriteOfAStreamedFileIsReportedAndLeavesNoTemporaryFile)
{
    // Writes beyond the process's file size limit fail (EFBIG), for root too.
    TazuTest::TempFolder temp;
    // Twice the limit set below, so writing starts normally and fails partway through.
    const auto size = DownloadJobSink::inMemoryBytes * 4;
    const auto bytes = randomBytes (size, 14);
    const auto target = temp / "W/file.wav";
    const auto after = temp / "W/after.wav";

    // Kept outside the block so that the results can be checked after the lowered limit has ended
    // with its scope.
    std::vector<DownloadJobSink::Commit> commitsMade;
    {
        if (! TazuTest::ScopedFileSizeLimit::available())
            GTEST_SKIP() << "no file size limit of a process on Windows: a failed write is not tested here";
        TazuTest::ScopedFileSizeLimit limit (DownloadJobSink::inMemoryBytes * 2);
        ASSERT_TRUE (limit.active);
        DownloadCommits commits;
        DownloadJobSink sink (target, size, nullptr);
        DownloadJobSink later (after, 100, nullptr);
        sink.writeThrough (&commits);
        // Each write still has to return true here: the pieces are accepted, and the failure comes
        // out in the result of the commit.
        feedUneven (sink, bytes);
        commits.add (sink, 0, sink.heldBytes());
        later.write (static_cast<const char*> (bytes.getData()), 100);
        commits.add (later, 0, later.heldBytes()); // handed over after the failure: dropped
        commits.finish();
        for (const auto& r : commits.takeResults())
        {
            EXPECT_EQ (r.sink, &sink);
            commitsMade.push_back (r.commit);
        }
        // Untied from commits first, whose work ended with finish, and then discarded.
        sink.writeThrough (nullptr);
        sink.discard();
    }

    // Guards the call of front, which is undefined on an empty vector.
    ASSERT_FALSE (commitsMade.empty());
    EXPECT_EQ (commitsMade.front(), DownloadJobSink::Commit::failed);
    EXPECT_FALSE (target.exists());
    EXPECT_FALSE (after.exists());
    EXPECT_EQ (partFilesIn (target.getParentDirectory()), 0);
}
