/*
 * Runs the manager's file verification against real files and compares the returned counts with
 * the logged reasons. A test loads a product table, sets a file list, installs some of the files
 * and calls verify, whose second argument chooses between the quick check of size and date and the
 * deep one that reads the content. Results also stay in the file list between runs, as verified
 * flags and sizes on disk, and several tests rely on that. Installer entries are judged through
 * the plug-ins they install. The last test uses the reader behind the deep check alone, against
 * checksums of the same bytes in memory.
 */
#include "JobsFixture.h"
#include <TestSandbox.h>

#include <FileVerificationReader.h>
#include <installer/PluginFiles.h>
#include <jobs/PluginLocations.h>

namespace
{
// Without a millisecond part the date can be compared exactly after it has been written to a file
// and read back, even where times are stored in whole seconds.
constexpr juce::int64 listedTime = 1700000000000; // a whole second
}

TEST_F (JobsTest, MissingWrongSizeAndValidFilesGiveCountsAndReasonsInTableOrder)
{
    loadWelko (product (1, "Bass Pack"));
    // The listed size comes from the content given here: Short.wks is listed with the 12 bytes of
    // "right length" but will hold the 5 bytes of "short".
    const std::vector<ListedFile> files { { "$welko$/Presets/Missing.wks", "gone", listedTime },
                                          { "$welko$/Presets/Short.wks", "right length", listedTime },
                                          { "$welko$/Presets/Good.wks", "all present", listedTime } };
    setList (1, files);
    install (files[1]).replaceWithText ("short");
    install (files[2]);

    LogWatch log;
    const auto result = verify (1, false);
    // A missing file counts neither as present nor as broken, so three listed files give one and
    // one; the third shows up just in the log.
    EXPECT_EQ (result.presentFiles, 1);
    EXPECT_EQ (result.brokenFiles, 1);
    EXPECT_EQ (result.presentBytes, files[2].content.length());

    const auto errors = log.lines (Tazu::ERR);
    ASSERT_EQ (errors.size(), 2) << errors.joinIntoString ("\n");
    EXPECT_EQ (errors[0], "Bass Pack: Files missing: 1");
    EXPECT_EQ (errors[1], "Bass Pack: Size mismatch: 1");

    const auto list = manager->getFileList (manager->getProduct (1));
    EXPECT_FALSE (list->files[0].verified);
    EXPECT_FALSE (list->files[1].verified);
    EXPECT_TRUE (list->files[2].verified);
    EXPECT_EQ (list->files[1].sizeOnDisk.load(), 5);

    // A file that disappears has nothing on disk any more (the space check relies on it).
    manager->resolveListedPath (files[2].name).deleteFile();
    // Deleting the file does not touch the remembered size, which is still 11 bytes here. The next
    // run is what sets it to 0.
    EXPECT_EQ (list->files[2].sizeOnDisk.load(), files[2].content.length());
    verify (1, false);
    EXPECT_EQ (list->files[2].sizeOnDisk.load(), 0);
}

TEST_F (JobsTest, DateCheckToleratesUnderThreeSecondsAndTheDeepCheckRepairsTheDate)
{
    loadWelko (product (1, "Bass Pack"));

    struct Case
    {
        juce::int64 offsetMs;
        juce::int64 listed;
        bool quickOk;
    };
    // The limit itself is already too far: 2900 ms passes in both directions and 3000 ms fails in
    // both. In the last row a listed time of 0 means there is no date to compare, so a file one
    // day off passes.
    const Case cases[] = { { 2900, listedTime, true }, { -2900, listedTime, true }, { 3000, listedTime, false }, { -3000, listedTime, false }, { 0, listedTime, true }, { 86400000, 0, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("offset " + juce::String (c.offsetMs) + " listed " + juce::String (c.listed));
        const ListedFile f { "$welko$/Presets/Timed.wks", "timed content", c.listed };
        setList (1, { f });
        const auto file = install (f);
        // With no listed date the offset is applied to listedTime instead, so the last row gets
        // the real date 1700086400000 and not one near 1970.
        FileTimes::setModified (file, (c.listed != 0 ? c.listed : listedTime) + c.offsetMs);

        LogWatch log;
        const auto quick = verify (1, false);
        EXPECT_EQ (quick.presentFiles, c.quickOk ? 1 : 0);
        EXPECT_EQ (quick.brokenFiles, c.quickOk ? 0 : 1);
        EXPECT_EQ (log.count ("Bass Pack: Date mismatch: 1", Tazu::ERR), c.quickOk ? 0 : 1);

        const auto before = FileTimes::read (file)->modifiedMs;
        // The content matches, so the deep check counts the file as present even when its date is
        // off, and then sets the listed date. An offset within the limit, such as 2900 ms, is left
        // as it is.
        const auto deep = verify (1, true);
        EXPECT_EQ (deep.presentFiles, 1);
        EXPECT_EQ (deep.brokenFiles, 0);
        const auto after = FileTimes::read (file)->modifiedMs;
        if (c.quickOk)
            EXPECT_EQ (after, before); // nothing to repair (and a listed time of 0 is never applied)
        else
            EXPECT_EQ (after, c.listed);
        // For the rows that failed before, this shows that the repaired date now satisfies the
        // quick check.
        EXPECT_EQ (verify (1, false).presentFiles, 1);
    }
}

TEST_F (JobsTest, DeepCheckFindsChangedContentAndStreamsLargeFiles)
{
    loadWelko (product (1, "Bass Pack"));

    // Larger than two of the check's read pieces, so the checksum is joined from pieces
    // read side by side.
    juce::MemoryOutputStream text; // appending to a juce::String copies it each time
    // The fixed seed gives the same text in each run, so a failure can be repeated.
    juce::Random random (7);
    // Hex numbers lose their leading zeros, so padding keeps each round at 16 characters. The 77
    // extra rounds add 1232 characters, which takes the text into a third piece.
    for (int i = 0; i < (int) (2 * FileVerificationReader::pieceBytes / 16) + 77; ++i)
        text << juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16);
    const auto big = text.toString();

    const std::vector<ListedFile> files { { "$welko$/Samples/Big.wks", big, listedTime },
                                          { "$welko$/Samples/Changed.wks", "original content", listedTime } };
    setList (1, files);
    install (files[0]);
    // Capitals change the bytes but not the length of 16. Writing also changes the date, so it has
    // to be set back or the quick check would notice the file by its date.
    install (files[1]).replaceWithText ("ORIGINAL CONTENT");
    FileTimes::setModified (manager->resolveListedPath (files[1].name), listedTime);

    EXPECT_EQ (verify (1, false).presentFiles, 2); // same size and date: the quick check cannot tell

    LogWatch log;
    const auto deep = verify (1, true);
    EXPECT_EQ (deep.presentFiles, 1);
    EXPECT_EQ (deep.brokenFiles, 1);
    // The changed file adds nothing to the bytes present, although its size is right.
    EXPECT_EQ (deep.presentBytes, big.length());
    EXPECT_EQ (log.lines (Tazu::ERR), juce::StringArray ("Bass Pack: Content mismatch: 1"));
}

TEST_F (JobsTest, FilesOfADeletedFolderAreCountedWithOneProbeOfTheFolder)
{
    loadWelko (product (1, "Bass Pack"));
    std::vector<ListedFile> files;
    for (int i = 0; i < 500; ++i)
        files.push_back ({ "$welko$/Gone/File" + juce::String (i) + ".wav", "x", 0 });
    setList (1, files);

    LogWatch log;
    // The counter keeps running across tests, so the difference is what counts. After the first
    // file is not found, the absent folder answers for the other 499 without a look at each.
    const auto probes = FileTimes::readCount();
    const auto result = verify (1, false);
    EXPECT_EQ (FileTimes::readCount() - probes, 2); // the first file and its folder
    EXPECT_EQ (result.presentFiles, 0);
    EXPECT_EQ (result.brokenFiles, 0);
    EXPECT_EQ (log.count ("Bass Pack: Files missing: 500", Tazu::ERR), 1);
}

TEST_F (JobsTest, AStopBetweenFilesEndsTheRunThere)
{
    loadWelko (product (1, "Bass Pack"));
    std::vector<ListedFile> files;
    for (int i = 0; i < 5; ++i)
        files.push_back ({ "$welko$/Presets/P" + juce::String (i) + ".wks", "preset " + juce::String (i), 0 });
    setList (1, files);
    install (files[0]);
    install (files[1]);
    install (files[2]);

    // The question is put before each file. It answers no for the first two and yes at the third,
    // which gives three questions and two files present.
    int asked = 0;
    for (const bool deep : { false, true }) // the deep check reads ahead, but stops there too
    {
        asked = 0;
        LogWatch log;
        const auto result = verify (1, deep, [&]
                                    { return ++asked > 2; });
        EXPECT_EQ (asked, 3) << deep;
        EXPECT_EQ (result.presentFiles, 2) << deep;
        // The last two listed files were never installed, but the run ends before them, so they
        // must not be reported as missing.
        EXPECT_EQ (log.lines (Tazu::ERR).size(), 0) << deep;
    }

    // This run also marks the third file as verified, which the last check of this test depends
    // on.
    EXPECT_EQ (verify (1, false).presentFiles, 3); // the whole list: the third file is valid too
    asked = 0;
    install (files[0]).deleteFile();
    LogWatch log2;
    const auto second = verify (1, false, [&]
                                { return ++asked > 2; });
    // The first file is now missing and the second is present; the stop comes before the third.
    EXPECT_EQ (second.presentFiles, 1);
    EXPECT_EQ (log2.count ("Bass Pack: Files missing: 1", Tazu::ERR), 1); // reasons still logged
    EXPECT_TRUE (manager->getFileList (manager->getProduct (1))->files[2].verified); // not reached: kept
}

TEST_F (JobsTest, UnlistedFilesGoOnlyFromTheContentRootAndNeverWhenAnyProductListsThem)
{
    loadWelko (product (1, "Bass Pack") + "," + product (2, "Lead Pack") + ","
               + product (3, "Dev Pack", "\"STATUS\":\"IN DEVELOPMENT\""));
    const ListedFile bass { "$welko$/Presets/Bass.wks", "bass", 0 };
    const ListedFile lead { "$welko$/Presets/Lead.wks", "lead", 0 };
    setList (1, { bass });
    setList (2, { lead });
    setList (3, { { "$welko$/Presets/Dev.wks", "dev", 0 } });
    install (bass);
    install (lead);

    const auto presets = library.getChildFile ("Presets");
    const auto stray = presets.getChildFile ("Stray.wks");
    const auto nested = presets.getChildFile ("Sub/Stray.wks");
    const auto elsewhere = library.getChildFile ("Other/Stray.wks");
    // The three strays differ in place: beside a listed file, one folder below it, and in a folder
    // that no list names. Only the first may be removed, so cleaning does not go down into
    // subfolders.
    for (const auto& f : { stray, nested, elsewhere })
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("stray");
    }

    // This has to come before the check of product 1, which deletes the stray.
    verify (3, false); // in development: keeps everything
    EXPECT_TRUE (stray.existsAsFile());

    verify (1, false);
    EXPECT_FALSE (stray.existsAsFile());
    EXPECT_TRUE (nested.existsAsFile());
    EXPECT_TRUE (elsewhere.existsAsFile());
    EXPECT_TRUE (manager->resolveListedPath (lead.name).existsAsFile()); // listed by another product
    EXPECT_TRUE (manager->resolveListedPath (bass.name).existsAsFile());

    // A root that is not inside a registered content folder is never cleaned.
    const auto appFile = manager->resolveListedPath ("$app$/Shared/Tool.wks");
    appFile.getParentDirectory().createDirectory();
    appFile.replaceWithText ("tool");
    const auto appStray = appFile.getSiblingFile ("Keep.txt");
    appStray.replaceWithText ("keep");
    // Keep.txt lies beside a listed file just as the stray did, so the root is the one thing that
    // differs. The new list replaces the earlier one of product 1.
    setList (1, { { "$app$/Shared/Tool.wks", "tool", 0 } });
    verify (1, false);
    EXPECT_TRUE (appStray.existsAsFile());
}

class PluginVerification : public JobsTest
{
protected:
    // The base goes first because its manager is used below. The VST folder is given to the
    // manager directly, while the other plug-in places come from the environment variables.
    void SetUp() override
    {
        JobsTest::SetUp();
        common = temp / "Common Files";
        TazuTest::setEnvironment ("CommonProgramFiles", common.getFullPathName().toRawUTF8());
        TazuTest::setEnvironment ("ProgramFiles", (temp / "Program Files").getFullPathName().toRawUTF8());
        TazuTest::setEnvironment ("CommonProgramFiles(x86)", (temp / "Common Files (x86)").getFullPathName().toRawUTF8());
        vst2 = temp / "VST2";
        manager->setVst2Folder (vst2.getFullPathName());
    }

    void TearDown() override
    {
        TazuTest::setEnvironment ("CommonProgramFiles", nullptr);
        TazuTest::setEnvironment ("ProgramFiles", nullptr);
        TazuTest::setEnvironment ("CommonProgramFiles(x86)", nullptr);
        JobsTest::TearDown();
    }

    /** A fake plug-in file that carries its version where this system reads it. */
    static void writePlugin (const juce::File& file, int major, int minor, int patch)
    {
        const auto version = std::to_string (major) + "." + std::to_string (minor) + "." + std::to_string (patch);
        const auto bytes = TazuService::PluginFiles::makePluginFile (file.getFileNameWithoutExtension().toStdString(), file.getFileExtension().toStdString(), version);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    }

    juce::File common, vst2;
};

TEST_F (PluginVerification, InstallerEntriesCountThroughThePluginTargets)
{
    loadWelko (product (1, "Welko", R"("CATEGORY":"main","VERSION":"2.1.0","HAS_VST2":true,"HAS_VST3":true)"));
    // The installer itself is never put on disk in this test; its entry is judged by the VST and
    // VST3 files alone.
    setList (1, { { "$tmp$/Welko Setup.exe", "installer bytes", 0 } });
    const auto vst = vst2.getChildFile ("Welko.dll");
    const auto vst3 = common.getChildFile ("VST3").getChildFile ("Welko.vst3");

    LogWatch log;
    auto result = verify (1, false);
    EXPECT_EQ (result.presentFiles, 0);
    EXPECT_EQ (result.brokenFiles, 0);
    EXPECT_EQ (log.count ("Welko: Files missing: 1", Tazu::ERR), 1);

    writePlugin (vst, 2, 1, 0);
    // One of two targets makes the entry broken rather than missing. The reason is logged as a
    // size mismatch, although it is a plug-in that is absent.
    result = verify (1, false); // the VST3 target is missing
    EXPECT_EQ (result.brokenFiles, 1);
    EXPECT_TRUE (log.contains ("Welko: Size mismatch: 1"));

    writePlugin (vst3, 2, 0, 9); // another version
    EXPECT_EQ (verify (1, false).brokenFiles, 1);

    writePlugin (vst3, 2, 1, 0);
    result = verify (1, false);
    EXPECT_EQ (result.presentFiles, 1);
    EXPECT_EQ (result.brokenFiles, 0);
    // The bytes counted are the listed size of the installer, 15, and not the sizes of the two
    // plug-in files.
    EXPECT_EQ (result.presentBytes, juce::String ("installer bytes").length());
}

TEST (FileVerificationReader, ChecksumsMatchTheWholeFileAcrossPiecesAndFailuresAreMarked)
{
    TazuTest::TempFolder temp;
    juce::Random random (3);
    // Returns the file with the checksum of the whole block, taken in memory, as the value the
    // joined pieces have to match.
    const auto make = [&] (const char* name, juce::int64 size)
    {
        juce::MemoryBlock block ((size_t) size);
        random.fillBitsRandomly (block.getData(), block.getSize());
        const auto f = temp / name;
        // JUCE's replaceWithData deletes the file when given no bytes, so the empty file has to be
        // made with create().
        EXPECT_TRUE (size == 0 ? f.create().wasOk() : f.replaceWithData (block.getData(), block.getSize()));
        return std::pair { f, crc32c (block) };
    };

    const auto piece = FileVerificationReader::pieceBytes;
    // The sizes cover no data, part of a piece, exactly one piece and a third piece of just 3
    // bytes.
    const auto [empty, emptyCrc] = make ("empty", 0);
    const auto [small, smallCrc] = make ("small", 5000);
    const auto [exact, exactCrc] = make ("exact", piece);
    const auto [large, largeCrc] = make ("large", 2 * piece + 3);
    const struct
    {
        juce::File file;
        juce::int64 listedSize;
        // A value of -1 marks a file that could not be read as listed; its checksum is then not
        // compared.
        juce::int64 bytesRead;
        juce::uint32 crc;
    } cases[] = {
        { empty, 0, 0, emptyCrc },
        { small, 5000, 5000, smallCrc },
        { exact, piece, piece, exactCrc },
        { large, 2 * piece + 3, 2 * piece + 3, largeCrc },
        { temp / "missing", 10, -1, 0 },
        { small, 4999, -1, 0 }, // not of its listed size (any more)
        { juce::File(), 10, -1, 0 }, // skipped
    };

    // One thread reads the pieces in turn and three can overlap, yet the results must be the same
    // and stay at the index of their file.
    for (const int threads : { 1, 3 })
    {
        std::vector<std::pair<juce::File, juce::int64>> files;
        for (const auto& c : cases)
            files.emplace_back (c.file, c.listedSize);
        FileVerificationReader reader (files, threads);
        EXPECT_EQ (reader.getNumThreads(), threads);
        for (size_t i = 0; i < std::size (cases); ++i)
        {
            const auto r = reader.get (i);
            EXPECT_EQ (r.bytesRead, cases[i].bytesRead) << i << " with " << threads;
            if (cases[i].bytesRead >= 0)
            {
                EXPECT_EQ (r.crc, cases[i].crc) << i << " with " << threads;
            }
        }
    }
}
