/*
 * Checks the move of Welko user files from the old family folder to the "welko" folder below a
 * chosen root. The tests build an old layout, run the move and compare both folders file by file,
 * often with the log lines written on the way. They cover the family and version limits, targets
 * that already exist, a repeated run and unusable roots. The last two deal with a new folder that
 * lies inside the old one or is the same folder under a link.
 */
#include "WelkoTestTree.h"
#include <TestSystem.h>

#include <LogWatch.h>
#include <jobs/WelkoUserContentMove.h>

using namespace welkotest;

namespace
{
// Keeps the id fixed, so that the cases differ only in family and version.
product::Info welko (const char* family, const char* version)
{
    return productInfo (230447, family, version);
}

// The old folder lies in the maker's documents folder, which TreeTest clears before and after each
// test. root is only named here and not created, so the move has to make the new folder itself.
class WelkoUserContentMove : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        oldFolder = Tazu::KnownFolders::familyFolder ("welko");
        root = temp / "User Content";
        newFolder = root.getChildFile ("welko");
    }

    // A mix of files that move and files that stay. Known files move whatever the case of their
    // names (Likes.CSV), as do those directly in the two user folders, hidden ones included.
    // settings.json, the Bass subfolder and Other are there to be left alone.
    void makeOldLayout()
    {
        make (oldFolder,
              { "settings.json={\"library_folder\":\"x\"}",
                "Likes.CSV",
                "favorites.csv",
                "bookmarks.csv",
                "Backup/user_tags.csv",
                "User presets/Lead.fxp",
                "User presets/.hidden.fxp",
                "User presets/Bass/x.fxp",
                "User samples/kick.wav",
                "Other/notes.txt" });
    }

    juce::File oldFolder, root, newFolder;
};
} // namespace

TEST_F (WelkoUserContentMove, RunsForWelkoFromVersion450Only)
{
    struct Case
    {
        const char* family;
        const char* version;
        bool moves;
    };
    // 4.4.9 and 4.5.0 sit on either side of the version limit. The family has to match in
    // capitals, so "Welko" 5.0 moves nothing.
    const Case cases[] = { { "WELKO", "4.4.9", false }, { "WELKO", "4.5.0", true }, { "WELKO", "5.0", true }, { "Welko", "5.0", false }, { "welko", "4.6", false }, { "FARNHOLT", "5.0", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.family) + " " + c.version);
        // A round that moves files empties the old folder and fills the new one, so both are
        // rebuilt for each case.
        oldFolder.deleteRecursively();
        newFolder.deleteRecursively();
        makeOldLayout();
        const auto before = read (oldFolder);

        LogWatch log;
        moveWelkoUserContent (welko (c.family, c.version), root.getFullPathName());

        // For another family or an older version the call has to be silent too: no file, no new
        // folder and no log line.
        if (! c.moves)
        {
            EXPECT_EQ (read (oldFolder), before);
            EXPECT_FALSE (newFolder.exists());
            EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");
            continue;
        }

        EXPECT_EQ (log.count ("Installing Welko 4.5.0 or later, moving user content to new folder", Tazu::INFO), 1);
        EXPECT_EQ (read (newFolder),
                   (Tree { { "Likes.CSV", "content of Likes.CSV" },
                           { "favorites.csv", "content of favorites.csv" },
                           { "bookmarks.csv", "content of bookmarks.csv" },
                           { "Backup/user_tags.csv", "content of Backup/user_tags.csv" },
                           { "User presets/Lead.fxp", "content of User presets/Lead.fxp" },
                           { "User presets/.hidden.fxp", "content of User presets/.hidden.fxp" },
                           { "User samples/kick.wav", "content of User samples/kick.wav" } }))
            << describe (read (newFolder));

        // What is not a user file, or lies deeper than the user folders, stays.
        EXPECT_EQ (read (oldFolder),
                   (Tree { { "settings.json", "{\"library_folder\":\"x\"}" },
                           { "User presets/Bass/x.fxp", "content of User presets/Bass/x.fxp" },
                           { "Other/notes.txt", "content of Other/notes.txt" } }));
        // read() lists files only, so the emptied folder has to be looked up by itself.
        EXPECT_TRUE (oldFolder.getChildFile ("User samples").isDirectory()); // folders are left in place

        // Puts both folders into one tree. The "new/" prefix keeps a path found on both sides from
        // replacing the other entry.
        Tree all = read (oldFolder);
        for (const auto& [path, content] : read (newFolder))
            all["new/" + path] = content;
        expectNothingLost (before, all);
        EXPECT_EQ (log.count ("Attempting to move user file: " + oldFolder.getChildFile ("Likes.CSV").getFullPathName() + " to "
                                  + newFolder.getChildFile ("Likes.CSV").getFullPathName(),
                              Tazu::INFO),
                   1);
    }
}

// Two targets exist beforehand. The empty one gives way to the old file; the filled one is kept,
// and the old file stays in its place, so neither text is lost.
TEST_F (WelkoUserContentMove, EmptyTargetIsReplacedAndFilledTargetWins)
{
    make (oldFolder, { "likes.csv=old likes", "favorites.csv=old favourites" });
    write (newFolder.getChildFile ("likes.csv"), "");
    // 120 plain characters make 120 bytes, the size the log line below has to name.
    const juce::String filled = juce::String::repeatedString ("x", 120);
    write (newFolder.getChildFile ("favorites.csv"), filled);
    // JUCE counts months from 0, so 2 is March. A fixed time makes the date in the log line
    // predictable.
    const juce::Time stamp (2024, 2, 9, 15, 4, 5, 0, true);
    ASSERT_TRUE (newFolder.getChildFile ("favorites.csv").setLastModificationTime (stamp));

    LogWatch log;
    moveWelkoUserContent (welko ("WELKO", "4.5.0"), root.getFullPathName());

    EXPECT_EQ (newFolder.getChildFile ("likes.csv").loadFileAsString(), "old likes");
    EXPECT_FALSE (oldFolder.getChildFile ("likes.csv").exists());
    EXPECT_EQ (log.count ("Destination already exists but is 0 bytes, replacing", Tazu::INFO), 1);

    EXPECT_EQ (newFolder.getChildFile ("favorites.csv").loadFileAsString(), filled);
    EXPECT_EQ (oldFolder.getChildFile ("favorites.csv").loadFileAsString(), "old favourites");
    // The text must match in full, date included: toString is asked for seconds and a 12-hour
    // clock, so 15 hours shows as 3 pm. A kept target is logged as an error, a replaced one only
    // as information.
    EXPECT_EQ (log.count ("Destination already exists with size 120 and date " + stamp.toString (true, true, true, false), Tazu::ERR), 1);
}

TEST_F (WelkoUserContentMove, SecondRunChangesNothing)
{
    makeOldLayout();
    moveWelkoUserContent (welko ("WELKO", "5.1.0"), root.getFullPathName());
    const auto oldAfter = read (oldFolder);
    const auto newAfter = read (newFolder);

    LogWatch log;
    moveWelkoUserContent (welko ("WELKO", "5.1.0"), root.getFullPathName());
    EXPECT_EQ (read (oldFolder), oldAfter);
    EXPECT_EQ (read (newFolder), newAfter);
    // The files left in the old folder must not even be tried again, which equal trees alone would
    // not show.
    EXPECT_FALSE (log.contains ("Attempting to move user file"));
}

TEST_F (WelkoUserContentMove, WithoutUsableRootOrIntoTheOldFolderNothingMoves)
{
    makeOldLayout();
    const auto before = read (oldFolder);

    // An empty root, a relative one, and the maker's documents folder, which already holds the old
    // folder. The old tree is compared after each, so the failing root is known from the trace.
    for (const auto& badRoot : { juce::String(), juce::String ("relative/root"), Tazu::KnownFolders::makerDocumentsFolder().getFullPathName() })
    {
        SCOPED_TRACE (badRoot);
        moveWelkoUserContent (welko ("WELKO", "5.0"), badRoot);
        EXPECT_EQ (read (oldFolder), before);
    }
    EXPECT_FALSE (newFolder.exists());
}

TEST_F (WelkoUserContentMove, NewFolderBelowTheOldOneIsNotMovedIntoItself)
{
    makeOldLayout();
    // The new folder becomes nested/welko inside the old one, so one read of the old folder shows
    // both sides.
    const auto nestedRoot = oldFolder.getChildFile ("nested");
    moveWelkoUserContent (welko ("WELKO", "5.0"), nestedRoot.getFullPathName());
    const auto first = read (oldFolder);
    EXPECT_EQ (first.at ("nested/welko/Likes.CSV"), "content of Likes.CSV");

    // The second run finds the moved files below its own source folder and must not pick them up
    // again.
    moveWelkoUserContent (welko ("WELKO", "5.0"), nestedRoot.getFullPathName());
    EXPECT_EQ (read (oldFolder), first);
}

// A new folder that is the old one under another name (a linked root): every file is
// already in place; an empty one is not taken for a stale target and deleted.
TEST_F (WelkoUserContentMove, ANewFolderThatIsTheOldOneUnderAnotherNameLosesNothing)
{
    makeOldLayout();
    // Nothing follows the "=", so the file is written empty. Through the link it is source and
    // target at once, and replacing the empty target would delete the only copy.
    make (oldFolder, { "preferences.json=" });
    const auto before = read (oldFolder);
    // The link is made inside root, so root has to exist first.
    root.createDirectory();
    // Where the system does not let the test make links the case cannot be built, so it is skipped
    // and not failed.
    if (! TazuTest::canMakeSymbolicLinks())
        GTEST_SKIP() << TazuTest::withoutSymbolicLinks;
    ASSERT_TRUE (juce::File::createSymbolicLink (newFolder, oldFolder.getFullPathName(), false));

    moveWelkoUserContent (welko ("WELKO", "5.0"), root.getFullPathName());
    // Read through the real folder and not the link, so a file removed by either name would be
    // missing here.
    EXPECT_EQ (read (oldFolder), before);
}
