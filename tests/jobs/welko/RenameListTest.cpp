/*
 * Checks migrateUserContent, which moves one listed file or folder and then rewrites the preset
 * keys in the user's csv lists. Most tests fill a temporary library and one or more lists, call
 * the fixture's rename and compare the library tree and the list texts with what is expected.
 * Paths begin with a placeholder that the fixture's map turns into a folder, and a closing slash
 * marks a folder entry. The rule behind many cases is that lists follow moves that took place, and
 * that a file is not lost when source and target are the same one.
 */
#include "WelkoTestTree.h"
#include <TestSystem.h>

#include <LogWatch.h>
#include <jobs/RenameList.h>

using namespace welkotest;

namespace
{
// The user folder has to be registered with FamilySettings before rename is called, because
// migrateUserContent receives just the two paths and the placeholders and finds the lists through
// that setting.
class RenameList : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        library = temp / "Welko Library";
        userFolder = temp / "User Content/welko";
        library.createDirectory();
        userFolder.createDirectory();
        FamilySettings::setUserFolder ("welko", userFolder.getFullPathName());
        // "$welko$" carries a family's name and its moves reach the lists; "$tmp$" stands for a
        // plain folder whose moves do not.
        placeholders = { { "$welko$", library.getFullPathName() }, { "$tmp$", (temp / "tmp").getFullPathName() } };
    }

    void rename (const juce::String& from, const juce::String& to) { migrateUserContent (from, to, placeholders); }

    // Gives an empty string for a missing file too, so a test that cares about the difference has
    // to ask exists().
    juce::String list (const char* name) const { return userFolder.getChildFile (name).loadFileAsString(); }

    juce::File library, userFolder;
    // Handed over anew at each rename, so a test can add its own placeholder first, as the one
    // with "$alias$" does.
    PlaceholderMap placeholders;
};
} // namespace

TEST (RenameListPieces, PresetKey)
{
    struct Case
    {
        const char* path;
        const char* key;
    };
    // The key is what follows the last "Presets/" in any case, less one ".fxp", or the whole path
    // if there is no such folder. It ends with the closing quote of a list field, so the key of
    // Pads/Old is not found in "Pads/Older".
    const Case cases[] = {
        { "/lib/Presets/Pads/Old.fxp", "Pads/Old\"" },
        { "/lib/presets/A/B.FXP", "A/B\"" },
        { "/lib/Presets/b/Presets/c.fxp", "c\"" },
        { "/lib/Sounds/c.fxp", "/lib/Sounds/c\"" },
        { "/lib/Presets/Pads/Two.fxp.fxp", "Pads/Two\"" },
        { "/lib/Presets/Pads/NoExt", "Pads/NoExt\"" },
    };
    // A whole path starts with this system's root ("Z:" in front on Windows).
    const auto root = juce::File ("/").getFullPathName().replaceCharacter ('\\', '/').trimCharactersAtEnd ("/");
    // The root is put in front where the expected key is itself a whole path, which is the Sounds
    // case.
    for (const auto& c : cases)
        EXPECT_EQ (renamelist::presetKey (juce::File (c.path)), (*c.key == '/' ? root : juce::String()) + c.key) << c.path;
}

TEST (RenameListPieces, LinesSplitAtEveryLineEnd)
{
    struct Case
    {
        const char* text;
        juce::StringArray lines;
    };
    // A line end at the close of the text yields a last empty line: "a\r\nb\r\n" becomes a, b and
    // "", and joining these with "\n" gives "a\nb\n", so the final line end survives a rewrite.
    const Case cases[] = {
        { "", juce::StringArray ("") },
        { "a", juce::StringArray ("a") },
        { "a\nb", juce::StringArray ("a", "b") },
        { "a\r\nb\r\n", juce::StringArray ("a", "b", "") },
        { "a\rb\n\nc", juce::StringArray ("a", "b", "", "c") },
    };
    for (const auto& c : cases)
        EXPECT_EQ (renamelist::splitLines (c.text), c.lines) << c.text;
}

TEST_F (RenameList, FileEntryMovesAndRewritesTheListsThatNameIt)
{
    make (library, { "Presets/Pads/Old.fxp=old preset" });
    // The key occurs twice in one line and both must change. The "\r\n" line ends come back as
    // "\n" because the list is written anew.
    write (userFolder.getChildFile ("likes.csv"), "\"Pads/Old\",1,\"Pads/Old\"\r\n\"Pads/Other\",2\r\n");
    // With "\r\n" in this list, even a rewrite that replaced nothing would show up in the
    // comparison.
    const juce::String history = "\"Keys/Piano\",3\r\n";
    write (userFolder.getChildFile ("history.csv"), history);

    rename ("$welko$/Presets/Pads/Old.fxp", "$welko$/Presets/Pads/New.fxp");

    EXPECT_EQ (read (library), (Tree { { "Presets/Pads/New.fxp", "old preset" } }));
    EXPECT_EQ (list ("likes.csv"), "\"Pads/New\",1,\"Pads/New\"\n\"Pads/Other\",2\n");
    EXPECT_EQ (list ("history.csv"), history); // no key found: not written
    EXPECT_FALSE (userFolder.getChildFile ("bookmarks.csv").exists());
}

TEST_F (RenameList, ExistingTargetWinsAndNoListChanges)
{
    make (library, { "Presets/Pads/Old.fxp=old", "Presets/Pads/New.fxp=new" });
    write (userFolder.getChildFile ("likes.csv"), "\"Pads/Old\"\n");

    rename ("$welko$/Presets/Pads/Old.fxp", "$welko$/Presets/Pads/New.fxp");

    // The old file is gone although it was not moved: the target's content stands and the source
    // is dropped, while the list keeps its old key.
    EXPECT_EQ (read (library), (Tree { { "Presets/Pads/New.fxp", "new" } }));
    EXPECT_EQ (list ("likes.csv"), "\"Pads/Old\"\n");
}

TEST_F (RenameList, FolderEntryMovesEveryFileAndRemovesTheEmptiedFolder)
{
    // C.fxp exists on both sides, so the stale one is dropped. The hidden file has to move along,
    // or the old folder would not become empty.
    make (library,
          { "Presets/Old Bank/A.fxp=a",
            "Presets/Old Bank/Sub/B.fxp=b",
            "Presets/Old Bank/C.fxp=stale c",
            "Presets/Old Bank/.DS_Store=junk",
            "Presets/New Bank/C.fxp=c" });
    // A folder entry rewrites the keys of the files below it, at any depth shown here: Old
    // Bank/Sub/B becomes New Bank/Sub/B. The missing final line end stays missing.
    write (userFolder.getChildFile ("bookmarks.csv"), "\"Old Bank/Sub/B\"");

    rename ("$welko$/Presets/Old Bank/", "$welko$/Presets/New Bank/");

    EXPECT_EQ (read (library),
               (Tree { { "Presets/New Bank/A.fxp", "a" },
                       { "Presets/New Bank/Sub/B.fxp", "b" },
                       { "Presets/New Bank/C.fxp", "c" },
                       { "Presets/New Bank/.DS_Store", "junk" } }))
        << describe (read (library));
    EXPECT_EQ (list ("bookmarks.csv"), "\"New Bank/Sub/B\"");
}

TEST_F (RenameList, FolderThatKeepsAFileStays)
{
    make (library, { "Presets/Old Bank/A.fxp=a", "Presets/Old Bank/Keep/x.fxp=x" });
    // New Bank/Keep is a file, so no folder can be made there for x.fxp. That file stays behind
    // with its folder, while A.fxp still moves.
    write (library.getChildFile ("Presets/New Bank/Keep"), "a file where a folder would go");

    rename ("$welko$/Presets/Old Bank/", "$welko$/Presets/New Bank/");

    EXPECT_EQ (read (library),
               (Tree { { "Presets/New Bank/A.fxp", "a" },
                       { "Presets/New Bank/Keep", "a file where a folder would go" },
                       { "Presets/Old Bank/Keep/x.fxp", "x" } }));
}

TEST_F (RenameList, CaseOnlyRenamesKeepTheFile)
{
    make (library, { "Presets/Pads/Soft.fxp=soft", "Presets/Old/One.fxp=one" });
    write (userFolder.getChildFile ("likes.csv"), "\"Pads/Soft\"\n\"Old/One\"\n");

    // Where the file system ignores case, the target already "exists" because it is the source
    // itself; treating it as taken would delete the sole copy.
    rename ("$welko$/Presets/Pads/Soft.fxp", "$welko$/Presets/Pads/soft.fxp");
    rename ("$welko$/Presets/Old/", "$welko$/Presets/OLD/");

    EXPECT_EQ (read (library), (Tree { { "Presets/Pads/soft.fxp", "soft" }, { "Presets/OLD/One.fxp", "one" } }))
        << describe (read (library));
    EXPECT_EQ (list ("likes.csv"), "\"Pads/soft\"\n\"OLD/One\"\n");
}

TEST_F (RenameList, SameFileEntriesNeverDelete)
{
    // Identical paths, and two names differing only in case that this file system keeps apart.
    make (library, { "Presets/Pads/Same.fxp=same", "Presets/Pads/Twin.fxp=upper", "Presets/Pads/twin.fxp=lower" });
    const auto before = read (library);

    rename ("$welko$/Presets/Pads/Same.fxp", "$welko$/Presets/Pads/Same.fxp");
    // Here the target exists and differs in case alone. Unlike in
    // ExistingTargetWinsAndNoListChanges, the source must be kept.
    rename ("$welko$/Presets/Pads/Twin.fxp", "$welko$/Presets/Pads/twin.fxp");
    rename ("$welko$/Presets/Pads/", "$welko$/Presets/Pads/");

    EXPECT_EQ (read (library), before);
}

// Source and target that reach one file through a symbolic link: nothing is deleted.
TEST_F (RenameList, OneFileUnderTwoNamesIsNeverDeleted)
{
    make (library, { "Presets/Pads/Same.fxp=same", "Presets/Bank/Kept.fxp=kept" });
    const auto alias = temp / "Alias";
    if (! TazuTest::canMakeSymbolicLinks())
        GTEST_SKIP() << TazuTest::withoutSymbolicLinks;
    ASSERT_TRUE (juce::File::createSymbolicLink (alias, library.getFullPathName(), false));
    // Gives the link a placeholder of its own, so that the target path is accepted and the case
    // gets as far as comparing the files.
    placeholders["$alias$"] = alias.getFullPathName();
    // Read before Presets/Linked is made, so the last comparison also counts on read() not listing
    // files behind that link.
    const auto before = read (library);
    // The link's target is relative and resolves from Presets, so Linked/Same.fxp is
    // Pads/Same.fxp.
    ASSERT_TRUE (juce::File::createSymbolicLink (library.getChildFile ("Presets/Linked"), "Pads", false));

    rename ("$welko$/Presets/Pads/Same.fxp", "$alias$/Presets/Pads/Same.fxp");
    rename ("$welko$/Presets/Bank/", "$alias$/Presets/Bank/");
    rename ("$welko$/Presets/Pads/Same.fxp", "$welko$/Presets/Linked/Same.fxp");

    EXPECT_EQ (read (library), before);
}

// A folder entry whose old folder is a link to the user's own folder elsewhere: the
// files there are neither moved out nor deleted because the new folder has their names.
TEST_F (RenameList, ALinkedFolderKeepsItsFiles)
{
    const auto own = temp / "My presets";
    make (own, { "A.fxp=mine", "B.fxp=mine too" });
    // A.fxp has a namesake here and B.fxp has none: following the link would delete the first and
    // move the second.
    make (library, { "Presets/New Bank/A.fxp=factory" });
    if (! TazuTest::canMakeSymbolicLinks())
        GTEST_SKIP() << TazuTest::withoutSymbolicLinks;
    ASSERT_TRUE (juce::File::createSymbolicLink (library.getChildFile ("Presets/Old Bank"), own.getFullPathName(), false));
    const auto before = read (own);

    rename ("$welko$/Presets/Old Bank/", "$welko$/Presets/New Bank/");

    EXPECT_EQ (read (own), before);
    EXPECT_EQ (library.getChildFile ("Presets/New Bank/A.fxp").loadFileAsString(), "factory");
    EXPECT_TRUE (library.getChildFile ("Presets/Old Bank").isSymbolicLink());
}

TEST_F (RenameList, EntriesOutsideTheirFolderOrWithoutPlaceholderAreDropped)
{
    make (library, { "Presets/Pads/Old.fxp=old" });
    make (temp.get(), { "outside.fxp=outside" });
    write (userFolder.getChildFile ("likes.csv"), "\"Pads/Old\"\n");
    // Taken from the whole temporary folder, so it covers the lists and a file landing beside the
    // library as well.
    const auto before = read (temp.get());

    struct Case
    {
        juce::String from, to;
    };
    // The refused forms are an absolute path on either side, no placeholder, ".." leading out of
    // the folder, a placeholder missing from the map, and the placeholder's folder itself. In the
    // last case backslashes count as separators: Presets, up, up again, and Old.fxp would lie
    // beside the library.
    const Case cases[] = {
        { library.getChildFile ("Presets/Pads/Old.fxp").getFullPathName(), "$welko$/Presets/Pads/New.fxp" },
        { "$welko$/Presets/Pads/Old.fxp", library.getChildFile ("Presets/Pads/New.fxp").getFullPathName() },
        { "Presets/Pads/Old.fxp", "$welko$/Presets/Pads/New.fxp" },
        { "$welko$/Presets/Pads/Old.fxp", "$welko$/../outside.fxp" },
        { "$welko$/../outside.fxp", "$welko$/Presets/Pads/Outside.fxp" },
        { "$welko$/Presets/Pads/Old.fxp", "$farnholt$/Old.fxp" },
        { "$welko$/", "$tmp$/" },
        { "$welko$/Presets/Pads/Old.fxp", "$welko$/Presets\\..\\..\\Old.fxp" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.from + " > " + c.to);
        LogWatch log;
        rename (c.from, c.to);
        EXPECT_TRUE (log.contains ("Refusing listed path", Tazu::ERR));
        EXPECT_EQ (read (temp.get()), before);
    }
}

TEST_F (RenameList, OnlyMovesThatHappenedRewriteTheLists)
{
    make (library, { "Presets/Pads/Old.fxp=old" });
    write (library.getChildFile ("Blocked"), "a file where the target's folder would be");
    write (userFolder.getChildFile ("likes.csv"), "\"Pads/Old\"\n");

    // The target path contains "Presets/" and would yield a key, so the unchanged list is due to
    // the failed move.
    rename ("$welko$/Presets/Pads/Old.fxp", "$welko$/Blocked/Presets/New.fxp");

    EXPECT_EQ (library.getChildFile ("Presets/Pads/Old.fxp").loadFileAsString(), "old");
    EXPECT_EQ (list ("likes.csv"), "\"Pads/Old\"\n");
}

TEST_F (RenameList, MissingSourceAndNonFamilyPlaceholdersRewriteNoList)
{
    make (temp.get(), { "tmp/Presets/A.fxp=tmp preset" });
    // The key of $tmp$/Presets/A.fxp would match this line, so a rewrite after that successful
    // move would be seen.
    write (userFolder.getChildFile ("likes.csv"), "\"A\"\n");

    rename ("$welko$/Presets/Gone.fxp", "$welko$/Presets/New.fxp");
    EXPECT_FALSE (library.getChildFile ("Presets/New.fxp").exists());

    rename ("$tmp$/Presets/A.fxp", "$tmp$/Presets/B.fxp");
    EXPECT_EQ ((temp / "tmp/Presets/B.fxp").loadFileAsString(), "tmp preset");
    EXPECT_EQ (list ("likes.csv"), "\"A\"\n");
}
