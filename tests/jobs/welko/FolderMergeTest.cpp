/*
 * Checks the merge that copies files out of subfolders named by 32 hexadecimal characters into the
 * folder that holds them. Two tests call mergeHashNamedSubfolders directly on a temporary folder
 * and compare the whole tree before and after, along with the log lines. The third goes through
 * mergeWelkoUserContent, where family and version decide whether the merge runs at all. File times
 * decide which copy wins, so a test sets them after the files are written and before it merges.
 */
#include "WelkoTestTree.h"

#include <LogWatch.h>
#include <WelkoMigrations.h>
#include <jobs/FolderMerge.h>

using namespace welkotest;

namespace
{
// The same 32 characters are spelled out in the make() lists of this file, so a change here has to
// be made there too.
const juce::String hash32 = "0123456789abcdef0123456789abcdef";

product::Info productOf (const char* family, const char* version)
{
    return productInfo (227757, family, version);
}

void setTime (const juce::File& file, int minute)
{
    // A failed ASSERT returns from this helper alone; the calling test is marked as failed but
    // runs on.
    ASSERT_TRUE (file.setLastModificationTime (juce::Time (2023, 5, 1, 12, minute, 0, 0, true)));
}

class FolderMerge : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        folder = temp / "family";
        folder.createDirectory();
    }

    juce::File folder;
};
} // namespace

TEST_F (FolderMerge, NewerFilesOfHashNamedFoldersComeUpOneLevel)
{
    // Names of 31 and 33 characters sit one off the required length on either side, and their
    // files must stay where they are.
    make (folder,
          { "0123456789abcdef0123456789abcdef/only.txt=only in hash",
            "0123456789abcdef0123456789abcdef/Sub/deep.txt=deep",
            "0123456789abcdef0123456789abcdef/older.txt=newer source",
            "0123456789abcdef0123456789abcdef/newer.txt=older source",
            "0123456789abcdef0123456789abcdef/same.txt=same-time source",
            "0123456789abcdef0123456789abcdef/.hidden=hidden",
            "older.txt=older target",
            "newer.txt=newer target",
            "same.txt=same-time target",
            "0123456789abcdef0123456789abcde/short.txt=31 characters",
            "0123456789abcdef0123456789abcdef0/long.txt=33 characters" });
    // Times are minutes of one hour: older.txt has source 30 against target 10 and is copied,
    // newer.txt has 10 against 30 and same.txt 20 against 20, and both keep the target.
    const auto hash = folder.getChildFile (hash32);
    setTime (hash.getChildFile ("older.txt"), 30);
    setTime (folder.getChildFile ("older.txt"), 10);
    setTime (hash.getChildFile ("newer.txt"), 10);
    setTime (folder.getChildFile ("newer.txt"), 30);
    setTime (hash.getChildFile ("same.txt"), 20);
    setTime (folder.getChildFile ("same.txt"), 20);
    const auto before = read (folder);

    LogWatch log;
    EXPECT_TRUE (mergeHashNamedSubfolders (folder));

    // Starting from the old tree demands that the sources stay in the hash folder as well: the
    // merge copies and does not move.
    auto expected = before;
    expected["only.txt"] = "only in hash";
    expected["Sub/deep.txt"] = "deep";
    expected["older.txt"] = "newer source";
    expected[".hidden"] = "hidden";
    EXPECT_EQ (read (folder), expected) << describe (read (folder));

    EXPECT_EQ (log.count ("Copy " + hash.getChildFile ("older.txt").getFullPathName() + " to "
                              + folder.getChildFile ("older.txt").getFullPathName(),
                          Tazu::INFO),
               1);
    for (const auto* kept : { "newer.txt", "same.txt" })
        EXPECT_EQ (log.count ("No need to copy " + hash.getChildFile (kept).getFullPathName() + " to "
                                  + folder.getChildFile (kept).getFullPathName(),
                              Tazu::INFO),
                   1);

    // A second merge finds every target as new as its source.
    const auto merged = read (folder);
    // A new watch, because the first one already holds the "Copy" line for older.txt.
    LogWatch again;
    EXPECT_TRUE (mergeHashNamedSubfolders (folder));
    EXPECT_EQ (read (folder), merged);
    EXPECT_FALSE (again.contains ("Copy "));
}

TEST_F (FolderMerge, FailedCopyIsLoggedAndKeepsTheTarget)
{
    // The file "blocked" stands where the folder for x.txt would have to go, so that copy fails;
    // ok.txt shows that one failure does not stop the rest.
    make (folder, { "0123456789abcdef0123456789abcdef/blocked/x.txt=x", "0123456789abcdef0123456789abcdef/ok.txt=ok", "blocked=a file" });

    LogWatch log;
    EXPECT_FALSE (mergeHashNamedSubfolders (folder));
    EXPECT_TRUE (log.contains ("Copy failed " + folder.getChildFile (hash32 + "/blocked/x.txt").getFullPathName(), Tazu::ERR));
    EXPECT_EQ (folder.getChildFile ("blocked").loadFileAsString(), "a file");
    EXPECT_EQ (folder.getChildFile ("ok.txt").loadFileAsString(), "ok");
}

TEST_F (FolderMerge, WelkoFromVersion455AndFarnholtFrom205MergeTheirFolders)
{
    struct Case
    {
        const char* family;
        const char* version;
        bool merges;
    };
    // The pairs sit on both sides of 4.5.5 and 2.0.5. "Farnholt" 3.0 is past the limit and still
    // does not merge, so the spelling of the family counts.
    const Case cases[] = { { "WELKO", "4.5.4", false }, { "WELKO", "4.5.5", true }, { "FARNHOLT", "2.0.4", false }, { "FARNHOLT", "2.0.5", true }, { "Farnholt", "3.0", false }, { "OTHER", "9.0", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.family) + " " + c.version);
        TreeTest::SetUp();
        const auto key = juce::String (c.family).toLowerCase();
        const auto familyFolder = Tazu::KnownFolders::familyFolder (key);
        const auto userFolder = temp.get().getChildFile ("users").getChildFile (key);
        // Cases with the same lower-case key share this folder; likes.csv left by FARNHOLT 2.0.5
        // would break the check for Farnholt 3.0.
        userFolder.deleteRecursively();
        userFolder.createDirectory();
        FamilySettings::setUserFolder (c.family, userFolder.getFullPathName());
        FamilySettings::flushPendingSaves(); // its save makes the family folder the test fills
        make (familyFolder, { "0123456789abcdef0123456789abcdef/Presets/a.fxp=family a" });
        make (userFolder, { "fedcba9876543210fedcba9876543210/likes.csv=user likes" });

        // Key and version in the name give each case its own settings file, so no merge flag
        // carries over from the case before.
        Tazu::JsonFile settings (temp.get().getChildFile ("settings-" + key + "-" + c.version + ".json"));
        mergeWelkoUserContent (productOf (c.family, c.version), settings);

        EXPECT_EQ (familyFolder.getChildFile ("Presets/a.fxp").existsAsFile(), c.merges);
        EXPECT_EQ (userFolder.getChildFile ("likes.csv").existsAsFile(), c.merges);
        EXPECT_EQ (Tazu::JsonFile (settings.getFile()).getBool ("/merge/" + key, false), c.merges);

        // The preset conversions never run for FARNHOLT.
        renameWelkoFxPresets (productOf (c.family, "99.0"), settings);
        // 99.0 rules out a version that is too low, which leaves the family as the reason why
        // nothing is recorded.
        renameWelkoTrancegatePresets (productOf (c.family, "99.0"), settings);
        if (juce::String (c.family) != "WELKO")
        {
            EXPECT_FALSE (settings.getBool ("/rename/" + key, false));
            EXPECT_FALSE (settings.getBool ("/rename_tg/" + key, false));
        }
    }
}
