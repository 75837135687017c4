// The migrations as the catalogue flow and an install run them, through the product manager.

#include "WelkoTestTree.h"

#include <ManagerFixture.h>
#include <thread>

using namespace welkotest;

namespace
{
const char* const catalogue = R"({
    "families": ["welko"],
    "familyNames": {"welko": "WELKO"},
    "categories": {"welko": ["main", "exp"]},
    "data": {"welko": {
        "main": [{"PRODUCT_ID": 230447, "FAMILY": "WELKO", "VERSION": "5.4.0", "CATEGORY": "main"}],
        "exp": [{"PRODUCT_ID": 251439, "FAMILY": "WELKO", "VERSION": "5.3.7", "CATEGORY": "exp"},
                {"PRODUCT_ID": 227757, "FAMILY": "WELKO", "VERSION": "4.0.0", "CATEGORY": "exp"}]}},
    "rename-list": ["$welko$/Presets/Bank A/Old.fxp > $welko$/Presets/Bank A/New.fxp",
                    "/etc/hostname > $welko$/Presets/hostname.fxp"]
})";

const juce::String hash32 = "0123456789abcdef0123456789abcdef";

// Sets up three places before a run: the library, the old user folder and the new one below
// userRoot. Each file has its own text, so a test can follow it from one place to another.
class WelkoFlow : public ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        library = driveD.getChildFile ("Welko Library");
        oldFolder = Tazu::KnownFolders::familyFolder ("welko");
        newFolder = userRoot.getChildFile ("welko");
        FamilySettings::setLibraryFolder ("WELKO", library.getFullPathName());
        FamilySettings::flushPendingSaves(); // the trees below are compared file by file

        make (library,
              { "FX Presets/CH Bright.wfx=bright",
                "FX Presets/Gate.wtp=gate",
                "Presets/Bank A/Old.fxp=old preset",
                "Skins/Custom.zip=custom skin" });
        // likes.csv names "Bank A/Old", so the rename has to change its text as well as the
        // preset's file name. The folder named with 32 hex digits should be folded into its
        // parent: Extra.fxp is later expected at Presets/Extra.fxp.
        make (oldFolder,
              { "likes.csv=\"Bank A/Old\",1",
                "User presets/CH Mine.wfx=my chorus",
                "0123456789abcdef0123456789abcdef/Presets/Extra.fxp=from the hash folder" });
        make (newFolder, { "fedcba9876543210fedcba9876543210/history.csv=older history" });
    }

    // Opens the settings file anew, so it reports what is saved on disk and not what the manager
    // holds in memory. A missing key counts as false.
    bool marker (const char* key) const { return Tazu::JsonFile (settings->getFile()).getBool (key, false); }

    // The prefixes keep equal relative paths in the three folders apart. userRoot is read whole,
    // so files of the new folder appear as "users/welko/...".
    Tree everything() const
    {
        Tree all;
        for (const auto& [folder, name] : { std::pair (library, "library/"), std::pair (oldFolder, "old/"), std::pair (userRoot, "users/") })
            for (const auto& [path, content] : read (folder))
                all[name + path] = content;
        return all;
    }

    juce::File library, oldFolder, newFolder;
};
} // namespace

TEST_F (WelkoFlow, CatalogueRunsEachMigrationOnceAndASecondStartChangesNothing)
{
    const auto before = everything();

    manager->handleCatalogueReply (catalogue);
    restartManager(); // waits for the clean-up job

    EXPECT_TRUE (marker ("/rename/welko"));
    EXPECT_TRUE (marker ("/rename_tg/welko"));
    EXPECT_TRUE (marker ("/merge/welko"));

    const auto first = everything();
    // The check goes by content. The text of likes.csv changes from "Bank A/Old" to "Bank A/New",
    // so its old text is nowhere to be found and has to be exempted.
    expectNothingLost (before, first, { "old/likes.csv", "old/settings.json" }); // rewritten, checked below
    EXPECT_EQ (first.at ("library/FX Presets/chorus/Bright.wkfxp"), "bright");
    EXPECT_EQ (first.at ("library/FX Presets/trancegate/Gate.wkfxp"), "gate");
    EXPECT_EQ (first.at ("library/Presets/Bank A/New.fxp"), "old preset");
    EXPECT_EQ (first.count ("library/Presets/Bank A/Old.fxp"), 0u);
    EXPECT_EQ (first.at ("users/welko/likes.csv"), "\"Bank A/New\",1"); // moved, then rewritten
    // Needs two migrations in one run: CH Mine.wfx leaves the old folder for the new one and is
    // also converted there, with CH turning into the chorus folder.
    EXPECT_EQ (first.at ("users/welko/User presets/FX Presets/chorus/Mine.wkfxp"), "my chorus");
    EXPECT_EQ (first.at ("old/Presets/Extra.fxp"), "from the hash folder");
    EXPECT_EQ (first.at ("users/welko/history.csv"), "older history");
    EXPECT_EQ (first.count ("library/Presets/hostname.fxp"), 0u);
    // Checked directly because read() lists files only, so an empty folder would not show in the
    // tree.
    EXPECT_TRUE (library.getChildFile ("Presets/Factory Presets").isDirectory());

    // A later preset of the old kind is not touched once the markers are set.
    make (library, { "FX Presets/CH Later.wfx=later" });
    // Taken after CH Later.wfx is added, so the comparison below holds only if that file keeps its
    // old name and place.
    const auto second = everything();

    manager->handleCatalogueReply (catalogue);
    restartManager();
    EXPECT_EQ (everything(), second) << describe (everything());
}

TEST_F (WelkoFlow, ACatalogueWithoutTheWelkoProductsMigratesNothing)
{
    const auto before = everything();
    juce::String other (catalogue);
    // Only the ids and the name of the list change; family and versions stay. This shows that the
    // family alone is not enough to start a migration.
    other = other.replace ("230447", "1").replace ("251439", "2").replace ("227757", "3").replace ("\"rename-list\"", "\"unused\"");

    manager->handleCatalogueReply (other);
    restartManager();

    EXPECT_FALSE (marker ("/rename/welko"));
    EXPECT_FALSE (marker ("/rename_tg/welko"));
    EXPECT_FALSE (marker ("/merge/welko"));
    const auto after = everything();
    // Looks for the paths themselves, since expectNothingLost would also accept a file that had
    // moved.
    for (const auto* kept : { "library/FX Presets/CH Bright.wfx", "library/Presets/Bank A/Old.fxp", "old/likes.csv", "old/User presets/CH Mine.wfx" })
        EXPECT_EQ (after.count (kept), 1u) << kept;
    expectNothingLost (before, after, { "old/settings.json" });
}

TEST_F (WelkoFlow, InstallRunsTheMigrationsOnTheMessageThread)
{
    // Two products are enough for all three markers awaited below. Version 5.3.7 is high enough
    // for the user content move and both preset conversions.
    for (const int id : { 230447, 251439 })
    {
        product::Instance instance;
        instance.info.id = id;
        instance.info.family = "WELKO";
        instance.info.version = "5.3.7";
        manager->addProduct (instance);
    }
    manager->registerFamily ("WELKO", true);
    manager->setUserFolderRoot (userRoot.getFullPathName());

    // As the installer job calls them, on its own thread; 999 is not in the table.
    std::thread installer ([this]
                           {
                               manager->runWelkoMigrations (230447);
                               manager->runWelkoMigrations (251439);
                               manager->runWelkoMigrations (999); });
    // The test's own thread waits here without handling messages, so work handed over to it stays
    // queued until pumpUntil.
    installer.join();

    EXPECT_FALSE (marker ("/merge/welko")); // nothing ran on the installer's thread
    // Stops the test if a marker never comes, as the file checks below mean nothing before all
    // three migrations have finished.
    ASSERT_TRUE (TazuTest::pumpUntil ([this]
                                      { return marker ("/merge/welko") && marker ("/rename/welko") && marker ("/rename_tg/welko"); }));

    // The text still says "Bank A/Old" because no catalogue, and so no rename list, was handed
    // over in this test.
    EXPECT_EQ (newFolder.getChildFile ("likes.csv").loadFileAsString(), "\"Bank A/Old\",1");
    EXPECT_EQ (newFolder.getChildFile ("User presets/FX Presets/chorus/Mine.wkfxp").loadFileAsString(), "my chorus");
    EXPECT_EQ (library.getChildFile ("FX Presets/trancegate/Gate.wkfxp").loadFileAsString(), "gate");
    EXPECT_EQ (oldFolder.getChildFile ("Presets/Extra.fxp").loadFileAsString(), "from the hash folder");
}
