/*
 * Checks the cleanup of a Welko content folder: listed presets are gathered in "Factory Presets",
 * volume folders and preset files get new names, and archives of retired skins and superseded NKS
 * previews are removed. The fixture builds one sample tree that several tests share, and
 * expectedAfterCleanup is its result under the short test lists, so the two have to be changed
 * together. Further tests cover taken names, linked folders, the thread pool job with the built-in
 * lists, and arguments that lead to no content folder. The last two check the built-in lists and
 * the naming functions without a tree.
 */
#include "WelkoTestTree.h"
#include <TestSystem.h>

#include <jobs/CleanupWelkoContentJob.h>
#include <jobs/WelkoFactoryCleanup.h>

using namespace welkotest;

namespace
{
const juce::StringArray testPresets { "Cat/XX Name*", "Other/XX Name", "Leads/LD Wire", "Pads/PD Cloud", "Missing/MS Gone", "Missing/MS Other" };
const juce::StringArray testSkins { "Ocean [real]", "Rust [real]" };

class FactoryCleanup : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        content = temp / "Welko Library";
        // Many files are near misses that have to stay: a .txt with a preset prefix, a preset one
        // folder too deep, one in a hidden folder, an skin archive that is not listed, an empty
        // Y.nksf.ogg, and a "previews" folder without its dot.
        make (content,
              { "Presets/Cat/XX Name.fxp=cat xx",
                "Presets/Other/XX Name.fxp=other xx",
                "Presets/Leads/LD Wire.fxp=wire",
                "Presets/Leads/My Lead.fxp=my lead",
                "Presets/Pads/PD Cloud.fxp=cloud",
                "Presets/Pack Vol.1/a.fxp=pack 1",
                "Presets/Pack VOL.2/b.fxp=pack 2",
                "Presets/Pack Vol.3/c.fxp=pack 3",
                "Presets/Bank Vol.2/d.fxp=bank 2",
                "Presets/Bank 2/kept.fxp=bank 2 already there",
                "Presets/Bank/xp Artist ba Lead.fxp=xp",
                "Presets/Bank/Syn Pad.fxp=syn",
                "Presets/Bank/DRM Kit.fxp=drm",
                "Presets/Bank/FL Flute.fxp=flute",
                "Presets/Bank/bt Arp.fxp=arp",
                "Presets/Bank/ar Lead.fxp=ar lead",
                "Presets/Bank/AR Groove (128 BPM).fxp=groove",
                "Presets/Bank/AR Beat (128 bpm).fxp=beat",
                "Presets/Bank/xp Solo.fxp=solo",
                "Presets/Bank/FL Notes.txt=notes",
                "Presets/Bank/Deeper/FL Deep.fxp=deep",
                "Presets/.hidden/FL Hidden.fxp=hidden",
                "Skins/Ocean [real].zip=ocean archive",
                "Skins/Ocean [real]/skin.png=ocean unpacked",
                "Skins/Custom.zip=custom skin",
                "NKS/Bank/X.ogg=x preview",
                "NKS/Bank/W.OGG=w preview",
                "NKS/Bank/Y.ogg=y preview",
                "NKS/Bank/.previews/X.nksf.ogg=x nks",
                "NKS/Bank/.previews/W.nksf.ogg=w nks",
                "NKS/Bank/.previews/Y.nksf.ogg=",
                "NKS/Loose/Z.ogg=z preview",
                "NKS/Loose/previews/Z.nksf.ogg=not the previews folder" });
        // The cleanup is given the Presets path with its closing slash and derives the content
        // folder above it.
        argument = content.getFullPathName() + "/Presets/";
    }

    juce::File content;
    juce::String argument;
};

// "ar Lead.fxp" keeps its name here although renamedPresetFile returns "AR Lead.fxp" for it: the
// cleanup leaves out a rename that changes case alone. "Bank Vol.2" stays because its new name is
// taken, whereas "Pack Vol.1" loses its number altogether.
const Tree expectedAfterCleanup {
    { "Presets/Factory Presets/XX Name SL.fxp", "cat xx" },
    { "Presets/Factory Presets/XX Name.fxp", "other xx" },
    { "Presets/Factory Presets/LD Wire.fxp", "wire" },
    { "Presets/Factory Presets/PD Cloud.fxp", "cloud" },
    { "Presets/Leads/My Lead.fxp", "my lead" },
    { "Presets/Pack/a.fxp", "pack 1" },
    { "Presets/Pack 2/b.fxp", "pack 2" },
    { "Presets/Pack 3/c.fxp", "pack 3" },
    { "Presets/Bank Vol.2/d.fxp", "bank 2" }, // "Bank 2" is taken by a folder with files
    { "Presets/Bank 2/kept.fxp", "bank 2 already there" },
    { "Presets/Bank/BA [Artist] Lead.fxp", "xp" },
    { "Presets/Bank/SY Pad.fxp", "syn" },
    { "Presets/Bank/DR Kit.fxp", "drm" },
    { "Presets/Bank/WW Flute.fxp", "flute" },
    { "Presets/Bank/AR Arp.fxp", "arp" },
    { "Presets/Bank/ar Lead.fxp", "ar lead" },
    { "Presets/Bank/AR Groove 128 BPM.fxp", "groove" },
    { "Presets/Bank/AR Beat (128 bpm).fxp", "beat" },
    { "Presets/Bank/xp Solo.fxp", "solo" },
    { "Presets/Bank/FL Notes.txt", "notes" },
    { "Presets/Bank/Deeper/FL Deep.fxp", "deep" },
    { "Presets/.hidden/FL Hidden.fxp", "hidden" },
    { "Skins/Ocean [real]/skin.png", "ocean unpacked" },
    { "Skins/Custom.zip", "custom skin" },
    { "NKS/Bank/Y.ogg", "y preview" },
    { "NKS/Bank/.previews/X.nksf.ogg", "x nks" },
    { "NKS/Bank/.previews/W.nksf.ogg", "w nks" },
    { "NKS/Bank/.previews/Y.nksf.ogg", "" },
    { "NKS/Loose/Z.ogg", "z preview" },
    { "NKS/Loose/previews/Z.nksf.ogg", "not the previews folder" },
};
} // namespace

TEST_F (FactoryCleanup, TidiesTheTreeAndASecondRunChangesNothing)
{
    const auto before = read (content);
    cleanupWelkoFactoryContent (argument, testPresets, testSkins);

    const auto after = read (content);
    EXPECT_EQ (after, expectedAfterCleanup) << describe (after);
    // These three may go: the archive is of a listed skin, and X and W each have a filled
    // .nksf.ogg in ".previews". Y.ogg is kept because its counterpart is empty.
    expectNothingLost (before, after, { "Skins/Ocean [real].zip", "NKS/Bank/X.ogg", "NKS/Bank/W.OGG" });

    // Emptied category folders went; the one holding a user preset stayed.
    for (const auto* gone : { "Cat", "Other", "Pads", "Pack Vol.1", "Pack VOL.2", "Pack Vol.3" })
        EXPECT_FALSE (content.getChildFile ("Presets").getChildFile (gone).exists()) << gone;
    EXPECT_TRUE (content.getChildFile ("Presets/Leads").isDirectory());

    // New names must not match a rule again; "BA [Artist] Lead.fxp" and "AR Groove 128 BPM.fxp",
    // for instance, have to come through as they are.
    cleanupWelkoFactoryContent (argument, testPresets, testSkins);
    EXPECT_EQ (read (content), after);
}

TEST_F (FactoryCleanup, TakenNamesAreNeverReplaced)
{
    // Clears the presets of the fixture alone, so the comparisons below read Presets and leave out
    // skins and previews.
    content.getChildFile ("Presets").deleteRecursively();
    // Both ways of meeting a taken name are covered, the move into Factory Presets and the rename
    // within a bank. With equal content the source is dropped as a duplicate (LD Wire, FL Same);
    // with different content both files stay (PD Cloud, FL Differs).
    make (content,
          { "Presets/Pads/PD Cloud.fxp=old cloud",
            "Presets/Factory Presets/PD Cloud.fxp=new cloud",
            "Presets/Leads/LD Wire.fxp=wire",
            "Presets/Factory Presets/LD Wire.fxp=wire",
            "Presets/Bank/FL Same.fxp=same",
            "Presets/Bank/WW Same.fxp=same",
            "Presets/Bank/FL Differs.fxp=factory",
            "Presets/Bank/WW Differs.fxp=the user's own" });
    const auto before = read (content.getChildFile ("Presets"));

    cleanupWelkoFactoryContent (argument, testPresets, testSkins);

    const auto after = read (content.getChildFile ("Presets"));
    EXPECT_EQ (after,
               (Tree { { "Pads/PD Cloud.fxp", "old cloud" },
                       { "Factory Presets/PD Cloud.fxp", "new cloud" },
                       { "Factory Presets/LD Wire.fxp", "wire" },
                       { "Bank/WW Same.fxp", "same" },
                       { "Bank/FL Differs.fxp", "factory" },
                       { "Bank/WW Differs.fxp", "the user's own" } }))
        << describe (after);
    // No exceptions are passed: a dropped duplicate still has its content under the other name.
    expectNothingLost (before, after);
    // A category folder is also removed when its last file went as a duplicate and was not moved.
    EXPECT_FALSE (content.getChildFile ("Presets/Leads").exists());

    cleanupWelkoFactoryContent (argument, testPresets, testSkins);
    EXPECT_EQ (read (content.getChildFile ("Presets")), after);
}

// Folders linked into the content folder from elsewhere (the user's own presets, a
// category, an NKS bank) are not followed: nothing outside the content folder changes.
TEST_F (FactoryCleanup, LinkedFoldersAreNotFollowedOutOfTheContentFolder)
{
    const auto elsewhere = temp / "My own";
    // Each name is one the cleanup would act on if it followed the links: FL is a prefix it
    // renames, PD Cloud is in the test list, and X.ogg has a filled counterpart.
    make (elsewhere, { "Presets/FL Flute.fxp=mine", "Presets/PD Cloud.fxp=my cloud", "Bank/X.ogg=my x", "Bank/.previews/X.nksf.ogg=my x nks" });
    const auto before = read (elsewhere);
    // Makes room for a link of the same name, and leaves the linked folder as the one place where
    // Pads/PD Cloud could be found.
    content.getChildFile ("Presets/Pads").deleteRecursively();
    if (! TazuTest::canMakeSymbolicLinks())
        GTEST_SKIP() << TazuTest::withoutSymbolicLinks;
    // The three links are met by different steps: this one as a preset bank to rename in, Pads as
    // the category of a list entry, and the last as an NKS bank.
    ASSERT_TRUE (juce::File::createSymbolicLink (content.getChildFile ("Presets/Linked"), elsewhere.getChildFile ("Presets").getFullPathName(), false));
    ASSERT_TRUE (juce::File::createSymbolicLink (content.getChildFile ("Presets/Pads"), elsewhere.getChildFile ("Presets").getFullPathName(), false));
    ASSERT_TRUE (juce::File::createSymbolicLink (content.getChildFile ("NKS/Linked bank"), elsewhere.getChildFile ("Bank").getFullPathName(), false));

    cleanupWelkoFactoryContent (argument, testPresets, testSkins);

    EXPECT_EQ (read (elsewhere), before);
    EXPECT_TRUE (content.getChildFile ("Presets/Pads").isSymbolicLink());
    EXPECT_FALSE (content.getChildFile ("Presets/Factory Presets/PD Cloud.fxp").exists());
}

TEST_F (FactoryCleanup, TheJobRunsTheCleanupWithTheBuiltInList)
{
    // In the built-in list the Pads entry of this name is starred and the Chords entry is not, so
    // both land in one folder under different names. The skin archive has no unpacked folder
    // beside it and is removed all the same.
    make (content, { "Presets/Pads/PD Slow Tide.fxp=tide", "Presets/Chords/PD Slow Tide.fxp=chord tide", "Skins/Rust [real].zip=rust" });

    juce::ThreadPool pool (1);
    // Passing true hands the job to the pool, which deletes it when it has finished.
    pool.addJob (new ProductManager::CleanupWelkoContentJob (argument), true);
    // The job counts until it has finished, and the test must stop here if it has not, since the
    // reads below would otherwise run alongside its changes.
    ASSERT_TRUE (TazuTest::pumpUntil ([&pool]
                                      { return pool.getNumJobs() == 0; }));

    const auto after = read (content);
    EXPECT_EQ (after.at ("Presets/Factory Presets/PD Slow Tide SL.fxp"), "tide");
    EXPECT_EQ (after.at ("Presets/Factory Presets/PD Slow Tide.fxp"), "chord tide");
    EXPECT_EQ (after.count ("Skins/Rust [real].zip"), 0u);
    // Prefix renames do not depend on the preset list, so the fixture's FL Flute is renamed in
    // this run too.
    EXPECT_EQ (after.count ("Presets/Bank/WW Flute.fxp"), 1u);
}

TEST_F (FactoryCleanup, DoesNothingWithoutAnExistingContentFolder)
{
    const auto missing = temp.get().getChildFile ("No Library");
    write (temp.get().getChildFile ("A File"), "a file, not a folder");
    const auto afterFile = read (temp.get());

    // In order: two paths with nothing above Presets but the root, an empty one, a relative one, a
    // placeholder that was not replaced, a folder that does not exist, and a file in the folder's
    // place.
    const juce::String arguments[] = { "/Presets/", "/", "", "Presets/", "$welko$/Presets/", missing.getFullPathName() + "/Presets/", temp.get().getChildFile ("A File").getFullPathName() + "/Presets/" };
    for (const auto& bad : arguments)
    {
        SCOPED_TRACE (bad);
        EXPECT_EQ (welkocleanup::contentFolderOf (bad), juce::File());
        cleanupWelkoFactoryContent (bad, testPresets, testSkins);
        EXPECT_EQ (read (temp.get()), afterFile);
    }
    // The cleanup must not create the folders it was pointed at, neither here nor at the root.
    EXPECT_FALSE (missing.exists());
    EXPECT_FALSE (juce::File ("/Presets").exists());
    // The counterpart to the refusals: a good argument still yields its folder, so an empty result
    // above means something.
    EXPECT_EQ (welkocleanup::contentFolderOf (argument), content);
}

TEST (FactoryContent, BuiltInListsHaveTheirForm)
{
    const auto& presets = welkocleanup::welkoFactoryPresets();
    juce::StringArray categories;
    juce::StringArray marked, unmarked;
    for (const auto& entry : presets)
    {
        SCOPED_TRACE (entry);
        // First and last slash are the same one, so the name part cannot contain a further folder.
        EXPECT_EQ (entry.indexOfChar ('/'), entry.lastIndexOfChar ('/'));
        const auto category = entry.upToFirstOccurrenceOf ("/", false, false);
        auto name = entry.fromFirstOccurrenceOf ("/", false, false);
        EXPECT_FALSE (category.isEmpty());
        // Names start with a two-character code in capitals and a space, as in "PD Slow Tide".
        EXPECT_EQ (name[2], ' ');
        EXPECT_EQ (name.substring (0, 2), name.substring (0, 2).toUpperCase());
        EXPECT_FALSE (name.endsWithIgnoreCase (".fxp"));
        categories.addIfNotAlreadyThere (category);
        // The star comes off before the names are compared, so that a marked and an unmarked entry
        // of one name can be paired below.
        if (name.endsWithChar ('*'))
            marked.add (category + "|" + name.dropLastCharacters (1));
        else
            unmarked.add (category + "|" + name);
    }
    // The counts are fixed on purpose of the check: a new category, starred entry or skin in the
    // built-in lists needs its number raised here.
    EXPECT_EQ (categories.size(), 16);
    EXPECT_EQ (marked.size(), 6);
    // For example, Pads|PD Slow Tide is marked and needs an unmarked PD Slow Tide in a category
    // other than Pads, such as Chords.
    for (const auto& m : marked)
    {
        // Each marked name occurs unmarked in another category.
        bool elsewhere = false;
        for (const auto& u : unmarked)
            elsewhere = elsewhere
                        || (u.fromFirstOccurrenceOf ("|", false, false) == m.fromFirstOccurrenceOf ("|", false, false)
                            && u.upToFirstOccurrenceOf ("|", false, false) != m.upToFirstOccurrenceOf ("|", false, false));
        EXPECT_TRUE (elsewhere) << m;
    }

    const auto& skins = welkocleanup::retiredSkinNames();
    EXPECT_EQ (skins.size(), 7);
    for (const auto& skin : skins)
        EXPECT_TRUE (skin.endsWith (" [real]")) << skin;
}

TEST (FactoryContent, PresetNamesTable)
{
    struct Case
    {
        const char* name;
        const char* renamed;
    };
    // With "xp", the next word is the artist and the one after it the type: "XP Artist bs Lead
    // Two" loses XP, bs becomes BA, the artist goes into brackets, and the rest follows. Two
    // spaces give an empty type and thus a leading space, and "xp Solo" has too few words to
    // change. Other prefixes match in any case, but "(128 BPM)" loses its parentheses only in
    // capitals, and an earlier "(a)" keeps them.
    const Case cases[] = {
        { "xp Artist ba Lead.fxp", "BA [Artist] Lead.fxp" },
        { "XP Artist bs Lead Two.fxp", "BA [Artist] Lead Two.fxp" },
        { "XP Artist  Lead.fxp", " [Artist] Lead.fxp" },
        { "xp Solo.fxp", "xp Solo.fxp" },
        { "Syn Pad.fxp", "SY Pad.fxp" },
        { "drm Kit.fxp", "DR Kit.fxp" },
        { "FL Flute.fxp", "WW Flute.fxp" },
        { "bt Arp.fxp", "AR Arp.fxp" },
        { "ds Delay.fxp", "DL Delay.fxp" },
        { "ar Lead.fxp", "AR Lead.fxp" },
        { "AR Groove (128 BPM).fxp", "AR Groove 128 BPM.fxp" },
        { "AR Groove (128 bpm).fxp", "AR Groove (128 bpm).fxp" },
        { "WB Wobble (a) (90 BPM).fxp", "BA Wobble (a) 90 BPM.fxp" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (welkocleanup::renamedPresetFile (c.name), c.renamed) << c.name;

    // Volume 1 becomes the plain name while higher numbers are kept after a space; "Vol." is
    // matched in any case, and a name without it comes back unchanged.
    EXPECT_EQ (welkocleanup::renamedVolumeFolder ("Pack Vol.1"), "Pack");
    EXPECT_EQ (welkocleanup::renamedVolumeFolder ("Pack VOL.2"), "Pack 2");
    EXPECT_EQ (welkocleanup::renamedVolumeFolder ("Pack vol.3"), "Pack 3");
    EXPECT_EQ (welkocleanup::renamedVolumeFolder ("Pack"), "Pack");
}
