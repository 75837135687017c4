/*
 * Checks the conversion of old Welko effect and trancegate presets into .wkfxp files sorted into
 * one folder per effect. The first test asks the placement functions alone where a file name
 * should go; the others run the two migrations on real folders and compare whole trees. Both
 * migrations take their folders from FamilySettings and keep a marker each in the JsonFile passed
 * to them. A marker is expected only after a run that found both the library and the user folder,
 * and once set it stops later runs. Family, version and calling thread are checked too.
 */
#include "WelkoTestTree.h"

#include <LogWatch.h>
#include <WelkoMigrations.h>
#include <jobs/WelkoPresetConverters.h>

#include <thread>

using namespace welkotest;

namespace
{
// The id is the same in every case, so only family and version decide what the migrations do.
product::Info productOf (const char* family, const char* version)
{
    return productInfo (251439, family, version);
}

// Gives each test a library, a user folder and a settings file of its own below temp. Both folders
// exist from the start, since a missing one keeps the markers from being set.
class PresetMigration : public TreeTest
{
protected:
    void SetUp() override
    {
        // Has to come first: it deletes the maker's documents folder, where the family settings
        // set below are saved.
        TreeTest::SetUp();
        library = temp / "Welko Library";
        userFolder = temp / "User Content/welko";
        library.createDirectory();
        userFolder.createDirectory();
        FamilySettings::setLibraryFolder ("WELKO", library.getFullPathName());
        FamilySettings::setUserFolder ("WELKO", userFolder.getFullPathName());
        settingsFile = temp / "settings.json";
        settings = std::make_unique<Tazu::JsonFile> (settingsFile);
    }

    /** The marker as saved on disk. */
    bool savedMarker (const char* key) const { return Tazu::JsonFile (settingsFile).getBool (key, false); }

    juce::File library, userFolder, settingsFile;
    std::unique_ptr<Tazu::JsonFile> settings;
};
} // namespace

// Tests the naming rules without touching a file. An empty folder and name mean that the file is
// not a preset of that kind and stays where it is.
TEST (PresetNames, EffectPresetsAndTrancegatesFindTheirFolders)
{
    const auto prefixes = welkopresets::makeFxPrefixEffects();
    const auto& extensions = welkopresets::legacyFxExtensions();
    // Pins the size of both tables, so adding or dropping an entry has to be matched here.
    ASSERT_EQ (prefixes.size(), 31u);
    ASSERT_EQ (extensions.size(), 48);

    struct Case
    {
        const char* file;
        const char* folder; // empty: the file stays
        const char* name;
    };
    // There are two old forms. With .wfx or .insert the prefix picks the folder and the name loses
    // what follows its dot: "CH Bright 1.2.wfx" becomes chorus/"Bright 1.wkfxp". Otherwise the
    // extension is the folder, in its own spelling, and the name stays whole: "Wide 1.2.shape"
    // becomes shape/"Wide 1.2.wkfxp". Only the second form turns Default into 0Default. Prefixes
    // are case-sensitive, AP2 must not be taken for AP, and a prefix with no name after it is no
    // match.
    const Case cases[] = {
        { "CH Bright.wfx", "chorus", "Bright.wkfxp" },
        { "CH Bright 1.2.wfx", "chorus", "Bright 1.wkfxp" },
        { "CH Default.wfx", "chorus", "Default.wkfxp" },
        { "CH Bright.WFX", "chorus", "Bright.wkfxp" },
        { "RM Ring.insert", "ringmod", "Ring.wkfxp" },
        { "AP Pad.wfx", "analog_phaser_a", "Pad.wkfxp" },
        { "AP2 Pad.wfx", "analog_phaser_b", "Pad.wkfxp" },
        { "ANA Scope.wfx", "analyzer", "Scope.wkfxp" },
        { "TOL Loud.insert", "gain", "Loud.wkfxp" },
        { "Default.chorus", "chorus", "0Default.wkfxp" },
        { "Pad.Chorus", "Chorus", "Pad.wkfxp" },
        { "Pad.analog_phaser a", "analog_phaser a", "Pad.wkfxp" },
        { "Ring.ring_mod", "ring_mod", "Ring.wkfxp" },
        { "Wide 1.2.shape", "shape", "Wide 1.2.wkfxp" },
        { "ch Bright.wfx", "", "" },
        { "XY Bright.wfx", "", "" },
        { "CH.wfx", "", "" },
        { "CH .wfx", "", "" },
        { "notes.txt", "", "" },
        { "Bright.wkfxp", "", "" },
        { "Gate.wtp", "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto place = welkopresets::placeFxPreset (prefixes, extensions, c.file, {});
        EXPECT_EQ (place.folder, c.folder);
        EXPECT_EQ (place.name, c.name);
        // Files that stay have no folder to put the base path in front of.
        if (*c.folder != 0)
        {
            EXPECT_EQ (welkopresets::placeFxPreset (prefixes, extensions, c.file, "FX Presets/").folder,
                       juce::String ("FX Presets/") + c.folder);
        }
    }

    // Trancegates follow the extension form: Default gains the 0, "Gate 1.2" keeps its dot, and
    // .WTP matches in either case.
    EXPECT_EQ (welkopresets::placeTrancegatePreset ("Default.wtp", {}).name, "0Default.wkfxp");
    EXPECT_EQ (welkopresets::placeTrancegatePreset ("Gate 1.2.WTP", "FX Presets/").folder, "FX Presets/trancegate");
    EXPECT_EQ (welkopresets::placeTrancegatePreset ("Gate 1.2.WTP", "FX Presets/").name, "Gate 1.2.wkfxp");
    EXPECT_TRUE (welkopresets::placeTrancegatePreset ("CH Bright.wfx", {}).name.isEmpty());
}

TEST_F (PresetMigration, ContentAndUserPresetsMoveIntoEffectFolders)
{
    // Covers a prefix, an extension, an unknown prefix, a trancegate and a file one level deeper.
    // Only files directly in FX Presets are converted.
    make (library,
          { "FX Presets/CH Bright.wfx=bright",
            "FX Presets/Default.chorus=default",
            "FX Presets/XY Other.wfx=other",
            "FX Presets/Default.wtp=gate",
            "FX Presets/Sub/CH Deep.wfx=deeper files stay" });
    // In the user folder the old presets lie directly in "User presets", and the converted ones go
    // to "User presets/FX Presets". CH Bright.wfx is in both places to show that each copy stays
    // on its own side.
    make (userFolder, { "User presets/CH Bright.wfx=user bright", "User presets/Mine.wtp=my gate" });

    LogWatch log;
    renameWelkoFxPresets (productOf ("WELKO", "5.3.7"), *settings);
    renameWelkoTrancegatePresets (productOf ("WELKO", "5.3.7"), *settings);

    // Comparing the whole tree also proves that the old names are gone and nothing extra was made.
    EXPECT_EQ (read (library),
               (Tree { { "FX Presets/chorus/Bright.wkfxp", "bright" },
                       { "FX Presets/chorus/0Default.wkfxp", "default" },
                       { "FX Presets/XY Other.wfx", "other" },
                       { "FX Presets/trancegate/0Default.wkfxp", "gate" },
                       { "FX Presets/Sub/CH Deep.wfx", "deeper files stay" } }))
        << describe (read (library));
    EXPECT_EQ (read (userFolder),
               (Tree { { "User presets/FX Presets/chorus/Bright.wkfxp", "user bright" },
                       { "User presets/FX Presets/trancegate/Mine.wkfxp", "my gate" } }))
        << describe (read (userFolder));

    EXPECT_EQ (log.count (library.getChildFile ("FX Presets/CH Bright.wfx").getFullPathName() + " >> "
                              + library.getChildFile ("FX Presets/chorus/Bright.wkfxp").getFullPathName(),
                          Tazu::INFO),
               1);
    // XY Other.wfx was left unconverted, yet the marker is set: an unknown prefix does not hold it
    // back.
    EXPECT_TRUE (savedMarker ("/rename/welko"));
    EXPECT_TRUE (savedMarker ("/rename_tg/welko"));
}

// A converted preset must not overwrite one already there. A library preset whose name is taken
// goes to the user folder with a number, starting at (2) even if the plain name is free there.
TEST_F (PresetMigration, CollidingNamesGoToNumberedNamesInTheUserFolder)
{
    // Three files want chorus/"Warm 1.wkfxp": 1.2 and 1.3 both lose what follows the dot, and the
    // .chorus file has that name already. The first keeps it in the library, the others become (2)
    // and (3) in the user folder. New Bright meets a file that was there before the run.
    make (library,
          { "FX Presets/CH Warm 1.2.wfx=warm 1.2",
            "FX Presets/CH Warm 1.3.wfx=warm 1.3",
            "FX Presets/Warm 1.chorus=warm chorus",
            "FX Presets/Wide.Wide_Mono=wide",
            "FX Presets/CH Bright.wfx=new bright",
            "FX Presets/chorus/Bright.wkfxp=bright already there" });
    // The same clash inside the user folder: Default.wtp would become 0Default.wkfxp, which
    // exists, so it is expected as "0Default (2).wkfxp".
    make (userFolder, { "User presets/Default.wtp=user gate", "User presets/FX Presets/trancegate/0Default.wkfxp=converted gate" });
    // Joins both trees under prefixes, because presets cross from the library to the user folder
    // and would look lost in a comparison of one tree alone.
    auto both = [this]
    {
        Tree all;
        for (const auto& [path, content] : read (library))
            all["library/" + path] = content;
        for (const auto& [path, content] : read (userFolder))
            all["user/" + path] = content;
        return all;
    };
    const auto before = both();

    renameWelkoFxPresets (productOf ("WELKO", "6.0"), *settings);
    renameWelkoTrancegatePresets (productOf ("WELKO", "6.0"), *settings);

    const auto all = both();
    expectNothingLost (before, all);
    EXPECT_EQ (all,
               (Tree { { "library/FX Presets/chorus/Bright.wkfxp", "bright already there" },
                       { "library/FX Presets/chorus/Warm 1.wkfxp", "warm 1.2" },
                       { "library/FX Presets/Wide_Mono/Wide.wkfxp", "wide" }, // its own folder, spelled as the extension
                       { "user/User presets/FX Presets/chorus/Bright (2).wkfxp", "new bright" },
                       { "user/User presets/FX Presets/chorus/Warm 1 (2).wkfxp", "warm 1.3" },
                       { "user/User presets/FX Presets/chorus/Warm 1 (3).wkfxp", "warm chorus" },
                       { "user/User presets/FX Presets/trancegate/0Default.wkfxp", "converted gate" },
                       { "user/User presets/FX Presets/trancegate/0Default (2).wkfxp", "user gate" } }))
        << describe (all);
    EXPECT_TRUE (savedMarker ("/rename/welko"));
    EXPECT_TRUE (savedMarker ("/rename_tg/welko"));
}

TEST_F (PresetMigration, FamilyAndVersionGuardTheMigrations)
{
    struct Case
    {
        const char* family;
        const char* version;
        bool fx, trancegate;
    };
    // The pairs sit on both sides of each limit: effects from 5.3.0, trancegates from 5.3.7. A
    // bare "6" counts as later than both. The family must be WELKO in capitals.
    const Case cases[] = {
        { "WELKO", "5.2.9", false, false },
        { "WELKO", "5.3.0", true, false },
        { "WELKO", "5.3.6", true, false },
        { "WELKO", "5.3.7", true, true },
        { "WELKO", "6", true, true },
        { "welko", "6.0", false, false },
        { "Welko", "6.0", false, false },
        { "FARNHOLT", "9.0", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.family) + " " + c.version);
        // Each round starts afresh, as converted files or a marker from the round before would
        // decide its result. The cleared settings are saved too, because savedMarker reads the
        // file.
        library.getChildFile ("FX Presets").deleteRecursively();
        settings->clear();
        settings->save();
        make (library, { "FX Presets/CH Bright.wfx", "FX Presets/Gate.wtp" });

        renameWelkoFxPresets (productOf (c.family, c.version), *settings);
        renameWelkoTrancegatePresets (productOf (c.family, c.version), *settings);

        EXPECT_EQ (library.getChildFile ("FX Presets/chorus/Bright.wkfxp").existsAsFile(), c.fx);
        EXPECT_EQ (library.getChildFile ("FX Presets/trancegate/Gate.wkfxp").existsAsFile(), c.trancegate);
        EXPECT_EQ (savedMarker ("/rename/welko"), c.fx);
        EXPECT_EQ (savedMarker ("/rename_tg/welko"), c.trancegate);
        // A run turned away by its guards must not write the key at all, not even as false.
        if (! c.fx && ! c.trancegate)
        {
            EXPECT_FALSE (settingsFile.loadFileAsString().contains ("rename"));
        }
    }
}

TEST_F (PresetMigration, RunsOnceAndAgainOnlyWhenTheMarkerGoes)
{
    make (library, { "FX Presets/CH Bright.wfx" });
    renameWelkoFxPresets (productOf ("WELKO", "5.3.0"), *settings);
    ASSERT_TRUE (savedMarker ("/rename/welko"));

    make (library, { "FX Presets/CH Later.wfx" });
    // Taken with CH Later.wfx in place, so an unchanged tree means that the second run skipped it.
    const auto before = read (library);
    renameWelkoFxPresets (productOf ("WELKO", "5.3.0"), *settings);
    EXPECT_EQ (read (library), before);

    // Changes the value in memory without saving it. The file still says true, so the run that
    // follows shows that the migration goes by the object it is given.
    Tazu::setValueAtPath (settings->data, "/rename/welko", false);
    renameWelkoFxPresets (productOf ("WELKO", "5.3.0"), *settings);
    EXPECT_TRUE (library.getChildFile ("FX Presets/chorus/Later.wkfxp").existsAsFile());
}

TEST_F (PresetMigration, MarkerWaitsUntilTheFoldersAreThere)
{
    library.deleteRecursively(); // the content drive is not there
    make (userFolder, { "User presets/CH Mine.wfx=mine" });

    // One missing folder does not stop the other: the user preset is converted, but the marker
    // stays unset so that a later run can do the library.
    renameWelkoFxPresets (productOf ("WELKO", "5.3.0"), *settings);
    EXPECT_TRUE (userFolder.getChildFile ("User presets/FX Presets/chorus/Mine.wkfxp").existsAsFile());
    EXPECT_FALSE (savedMarker ("/rename/welko"));

    // Writing the file creates the library folder again, so this run finds both folders and may
    // set the marker.
    make (library, { "FX Presets/CH Bright.wfx" });
    renameWelkoFxPresets (productOf ("WELKO", "5.3.0"), *settings);
    EXPECT_TRUE (library.getChildFile ("FX Presets/chorus/Bright.wkfxp").existsAsFile());
    EXPECT_TRUE (savedMarker ("/rename/welko"));
}

TEST_F (PresetMigration, NoMarkerWithoutAUserFolder)
{
    FamilySettings::setUserFolder ("WELKO", "");
    // Gate has a free place in the library and needs no user folder. Taken has its name in use, so
    // its only way out is a numbered name in the user folder.
    make (library, { "FX Presets/Gate.wtp=gate", "FX Presets/Taken.wtp=second taken", "FX Presets/trancegate/Taken.wkfxp=taken" });
    renameWelkoTrancegatePresets (productOf ("WELKO", "5.3.7"), *settings);
    EXPECT_EQ (read (library),
               (Tree { { "FX Presets/trancegate/Gate.wkfxp", "gate" },
                       { "FX Presets/Taken.wtp", "second taken" }, // nowhere to go without a user folder
                       { "FX Presets/trancegate/Taken.wkfxp", "taken" } }));
    EXPECT_FALSE (savedMarker ("/rename_tg/welko"));

    // With the folder known again, the preset left behind is picked up by the next run. That is
    // why the marker had to stay unset.
    FamilySettings::setUserFolder ("WELKO", userFolder.getFullPathName());
    renameWelkoTrancegatePresets (productOf ("WELKO", "5.3.7"), *settings);
    EXPECT_EQ (userFolder.getChildFile ("User presets/FX Presets/trancegate/Taken (2).wkfxp").loadFileAsString(), "second taken");
    EXPECT_TRUE (savedMarker ("/rename_tg/welko"));
}

TEST_F (PresetMigration, OffTheMessageThreadNothingHappens)
{
    make (library, { "FX Presets/CH Bright.wfx" });
    const auto before = read (library);

    LogWatch log;
    std::thread worker ([this]
                        { renameWelkoFxPresets (productOf ("WELKO", "5.3.0"), *settings); });
    // The worker must have ended before the settings and folders are read here, or both threads
    // would use them at once.
    worker.join();

    EXPECT_EQ (read (library), before);
    // Asks the object in memory, unlike savedMarker, so a marker set but not yet saved would show
    // as well.
    EXPECT_FALSE (settings->getBool ("/rename/welko", false));
    EXPECT_TRUE (log.contains ("runs on the message thread only", Tazu::ERR));
}
