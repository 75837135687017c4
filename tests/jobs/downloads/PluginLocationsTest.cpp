/*
 * Turns install records into plug-in names, per-format targets and candidate paths, and checks the
 * installed, up-to-date and uninstall answers drawn from them. The fixture points three Windows
 * folder variables into a temporary tree and resets the sandbox registry around each test, so a
 * test sees just the files it puts there. Targets are the places the product's own formats belong;
 * candidates are the wider list that also decides whether something counts as installed.
 * Uninstalling hands a batch of deletes to a callback, which the last two tests run themselves,
 * first directly and then split between an unprivileged and an elevated pass.
 */
#include <ElevatedFileOperations.h>
#include <TestEnvironment.h>
#include <TestSandbox.h>
#include <TestSystem.h>
#include <installer/PluginFiles.h>
#include <jobs/PluginLocations.h>
#include <platform/Registry.h>

#include <gtest/gtest.h>

namespace
{
/** Points the plug-in folders of the environment into a temporary tree. */
class PluginLocations : public ::testing::Test
{
protected:
    // The folders are named but not created, so a test starts with nothing installed. Resetting
    // the registry keeps a VSTPluginsPath written by one test from adding a candidate path in the
    // next.
    void SetUp() override
    {
        programFiles = temp / "Program Files";
        common = temp / "Common Files";
        commonX86 = temp / "Common Files (x86)";
        vst2 = temp / "My VST";
        TazuTest::setEnvironment ("ProgramFiles", programFiles.getFullPathName().toRawUTF8());
        TazuTest::setEnvironment ("CommonProgramFiles", common.getFullPathName().toRawUTF8());
        TazuTest::setEnvironment ("CommonProgramFiles(x86)", commonX86.getFullPathName().toRawUTF8());
        Tazu::Registry::hiveFile (Tazu::Registry::Hive::localMachine).deleteFile();
        TazuTest::clearSandboxRegistry (true);
    }

    // The variables belong to the whole process, so leaving them set would point later tests into
    // this fixture's temporary tree.
    void TearDown() override
    {
        TazuTest::setEnvironment ("ProgramFiles", nullptr);
        TazuTest::setEnvironment ("CommonProgramFiles", nullptr);
        TazuTest::setEnvironment ("CommonProgramFiles(x86)", nullptr);
        Tazu::Registry::hiveFile (Tazu::Registry::Hive::localMachine).deleteFile();
        TazuTest::clearSandboxRegistry (true);
    }

    // With an empty list the record ends up with the single name Welko. The flag switches VST2,
    // VST3, AAX and CLAP together, while AU is on regardless and still yields no target in the
    // tests below.
    PluginInstallRecord record (juce::StringArray files, bool all = true)
    {
        product::Info info;
        info.family = "WELKO";
        info.displayName = "Welko";
        info.pluginFiles = files;
        info.hasVst2 = info.hasVst3 = info.hasAax = info.hasClap = all;
        info.hasAu = true;
        return PluginInstallRecord (info, vst2.getFullPathName());
    }

    // The parent has to be made first because the tree starts empty. The text carries no version,
    // so such a file can show presence but not an up-to-date plug-in.
    static void touch (const juce::File& f)
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("plug-in");
    }

    juce::String path (const juce::File& folder, const juce::String& relative) const
    {
        return folder.getChildFile (relative).getFullPathName();
    }

    TazuTest::TempFolder temp;
    juce::File programFiles, common, commonX86, vst2;
};
} // namespace

TEST_F (PluginLocations, NamesComeFromTheListOrTheFamilyAndMustBePlain)
{
    EXPECT_EQ (record ({}).pluginFiles, juce::StringArray ("Welko"));
    EXPECT_EQ (record ({ "Alpha", "Beta" }).pluginFiles, juce::StringArray ("Alpha", "Beta"));
    // Names become parts of paths that are later deleted, so an entry with a slash, backslash,
    // drive colon or control character, or a bare dot name, is dropped. Of these eight entries one
    // survives.
    EXPECT_EQ (record ({ "Good", "../Evil", "a/b", "c\\d", "C:x", "..", ".", "tab\there" }).pluginFiles,
               juce::StringArray ("Good"));

    // A list whose only name is dropped does not fall back to the default name Welko, so the
    // record leads to no path at all.
    juce::StringArray paths;
    getPluginCandidatePaths (record ({ "../../etc" }), paths);
    EXPECT_TRUE (paths.isEmpty());
}

TEST_F (PluginLocations, TargetsAreOrderedByLabel)
{
    juce::Array<PluginTarget> targets;
    getPluginTargets (record ({}), targets);
    ASSERT_EQ (targets.size(), 4);
    EXPECT_EQ (targets[0].label, "AAX");
    EXPECT_EQ (targets[1].label, "CLAP");
    EXPECT_EQ (targets[2].label, "VST");
    EXPECT_EQ (targets[3].label, "VST3");
    // A target is listed whether or not its file is on disk; the exists flag tells the two apart.
    for (const auto& t : targets)
        EXPECT_FALSE (t.exists);

    // With more than one name the label gains the name in brackets. Two names in four formats give
    // eight targets, sorted by format first and by name within it.
    targets.clear();
    getPluginTargets (record ({ "Alpha", "Beta" }), targets);
    juce::StringArray labels;
    for (const auto& t : targets)
        labels.add (t.label);
    EXPECT_EQ (labels.joinIntoString ("|"),
               "AAX (Alpha)|AAX (Beta)|CLAP (Alpha)|CLAP (Beta)|VST (Alpha)|VST (Beta)|VST3 (Alpha)|VST3 (Beta)");
}

TEST_F (PluginLocations, FormatsSwitchedOffAreNoTargetsOfTheUpToDateTest)
{
    // A plug-in file with its version, as an installer of 1.7.0 writes it.
    const auto writeVersioned = [] (const juce::File& f)
    {
        const auto bytes = TazuService::PluginFiles::makePluginFile ("Welko", "aax", "1.7.0");
        f.getParentDirectory().createDirectory();
        f.replaceWithData (bytes.data(), bytes.size());
    };
    // The AAX bundle is the one plug-in on disk, so a row below can pass only if the missing VST3
    // is not wanted.
    writeVersioned (common.getChildFile ("Avid/Audio/Plug-Ins/Welko.aaxplugin/Contents/x64/Welko.aaxplugin"));

    product::Info info;
    info.family = "WELKO";
    info.hasVst3 = info.hasAax = true;
    const PluginInstallRecord full (info, vst2.getFullPathName());

    struct Case
    {
        bool vst2, vst3, aax, upToDate;
    };
    for (const auto& c : { Case { true, true, true, false }, // the VST3 the product has is missing
                           Case { true, false, true, true }, // VST3 switched off: only the AAX counts
                           Case { false, false, true, true },
                           Case { true, true, false, false } }) // the VST3 is still wanted
    {
        SCOPED_TRACE (juce::String ((int) c.vst2) + juce::String ((int) c.vst3) + juce::String ((int) c.aax));
        const auto record = withSwitchedOnFormats (full, c.vst2, c.vst3, c.aax);
        EXPECT_EQ (isPluginUpToDate (record, "1.7.0"), c.upToDate);
        // The rows that pass for 1.7.0 must fail here, which shows that the version is compared
        // and not just the presence of the file.
        EXPECT_FALSE (isPluginUpToDate (record, "1.8.0"));
        EXPECT_FALSE (record.hasVst2) << "a format the product lacks is never switched on";
    }
}

TEST_F (PluginLocations, Vst3IsFoundAsABundleOrAsAFile)
{
    // Builds the targets anew on each call, since exists is filled in at that moment. Index 3 is
    // VST3 because the labels are sorted.
    auto vst3Target = [this]
    {
        juce::Array<PluginTarget> targets;
        getPluginTargets (record ({}), targets);
        return targets[3];
    };

    EXPECT_FALSE (vst3Target().exists);

    const auto bundle = common.getChildFile ("VST3/Welko.vst3");
    bundle.getChildFile ("Contents").createDirectory();
    EXPECT_FALSE (vst3Target().exists); // a bundle without its inner file

    touch (bundle.getChildFile ("Contents/x86_64-win/Welko.vst3"));
    EXPECT_TRUE (vst3Target().exists);

    // The same path now serves as a plain file, and a file cannot be written where the bundle
    // folder still stands.
    bundle.deleteRecursively();
    touch (bundle);
    EXPECT_TRUE (vst3Target().exists);
    EXPECT_TRUE (isPluginInstalled (record ({})));
}

TEST_F (PluginLocations, CandidatesCoverEveryFormatAndTheRegistryFolderOnlyWithWelkoDll)
{
    juce::StringArray paths;
    getPluginCandidatePaths (record ({}), paths);
    // The comparison includes the order. For bundles the outer path is listed, not the file
    // inside. CLAP has no entry, although the record switches it on.
    const juce::StringArray expected { path (vst2, "Welko.dll"),
                                       path (programFiles, "VSTPlugins/Welko.dll"),
                                       path (commonX86, "Digidesign/DAE/Plug-Ins/Welko.dpm"),
                                       path (commonX86, "Digidesign/DAE/Plug-Ins/Welko.dpm.rsr"),
                                       path (commonX86, "Avid/Audio/Plug-Ins/Welko.aaxplugin"),
                                       path (common, "VST3/Welko.vst3"),
                                       path (common, "Avid/Audio/Plug-Ins/Welko.aaxplugin") };
    EXPECT_EQ (paths, expected);

    const auto registryFolder = temp / "Registry VST";
    registryFolder.createDirectory();
    ASSERT_TRUE (Tazu::Registry::writeString (Tazu::Registry::Hive::localMachine, "Software\\VST", "VSTPluginsPath", registryFolder.getFullPathName()));
    EXPECT_EQ (getRegistryVstPluginsFolder(), juce::File()); // no welko.dll there
    paths.clear();
    getPluginCandidatePaths (record ({}), paths);
    EXPECT_EQ (paths.size(), expected.size());

    // The file that makes the folder count is spelled welko.dll, while the candidate built from it
    // takes the product's spelling, Welko.dll.
    touch (registryFolder.getChildFile ("welko.dll"));
    EXPECT_EQ (getRegistryVstPluginsFolder(), registryFolder);
    paths.clear();
    getPluginCandidatePaths (record ({}), paths);
    // The registry folder takes index 1, right behind the record's own VST folder, where the
    // Program Files path stood before.
    EXPECT_EQ (paths[1], path (registryFolder, "Welko.dll"));
}

TEST_F (PluginLocations, ALeftoverCountsAsInstalledAndIsDeletedAtUninstall)
{
    // This path is a candidate but not a target, because the VST target lies in the record's own
    // folder. It therefore counts as installed without giving a version.
    const auto leftover = programFiles.getChildFile ("VSTPlugins/Welko.dll");
    touch (leftover);
    EXPECT_TRUE (isPluginInstalled (record ({})));
    EXPECT_EQ (getInstalledPluginVersion (record ({})), ""); // no target points there

    const auto aax = common.getChildFile ("Avid/Audio/Plug-Ins/Welko.aaxplugin");
    touch (aax.getChildFile ("Contents/x64/Welko.aaxplugin"));

    int batches = 0;
    uninstallPluginFiles (record ({}), [&] (ElevatedFileOperations& batch)
                          {
                              ++batches;
                              // One delete is the leftover DLL and the other the whole AAX bundle;
                              // the candidates that are not on disk add nothing.
                              EXPECT_EQ (batch.deletes.size(), 2);
                              juce::StringArray d, c;
                              juce::Array<ElevatedFileOperations::PathPair> cp, mv;
                              // The arrays receive the operations that did not succeed, so an
                              // empty d means that both deletes worked without elevation.
                              batch.tryUnelevated (d, c, cp, mv);
                              EXPECT_TRUE (d.isEmpty()); });
    EXPECT_EQ (batches, 1);
    EXPECT_FALSE (leftover.exists());
    EXPECT_FALSE (aax.exists());
    EXPECT_FALSE (isPluginInstalled (record ({})));
}

// As root the direct delete never fails; as "nobody" it does, and the delete then goes
// into the batch that the elevated side (here: this process as root again) runs.
TEST_F (PluginLocations, UninstallGoesThroughTheElevatedOperationsWhenADirectDeleteFails)
{
    if (! TazuTest::runsAsRoot())
        GTEST_SKIP() << "needs root (Linux) to play an unprivileged user and the elevated side";

    const auto plugin = common.getChildFile ("VST3/Welko.vst3");
    touch (plugin);
    // The folders must be traversable by "nobody", the plug-in folder itself not writable.
    const auto home = TazuTest::sandboxHome(); // this process's own folder
    // Deleting a file needs write permission on its folder. Mode 0755 leaves that to the owner,
    // root, so the attempt made as "nobody" has to fail.
    for (auto f = plugin.getParentDirectory(); f == home || f.isAChildOf (home); f = f.getParentDirectory())
        TazuTest::setPosixMode (f, 0755);

    juce::StringArray elevatedDeletes;
    uninstallPluginFiles (record ({}), [&] (ElevatedFileOperations& batch)
                          {
                              juce::StringArray d, c;
                              juce::Array<ElevatedFileOperations::PathPair> cp, mv;
                              // The identity changes just for the direct attempt; the script must
                              // run as root again. A failing ASSERT leaves this callback but not
                              // the test, so the checks after it still run.
                              ASSERT_TRUE (TazuTest::becomeNobody());
                              batch.tryUnelevated (d, c, cp, mv);
                              ASSERT_TRUE (TazuTest::becomeRootAgain());
                              elevatedDeletes = d;
                              const auto script = buildBatchScript (d, c, cp, mv);
                              juce::ChildProcess sh;
                              ASSERT_TRUE (sh.start (juce::StringArray { "/bin/sh", "-c", script }));
                              sh.waitForProcessToFinish (10000); });

    EXPECT_EQ (elevatedDeletes, juce::StringArray (plugin.getFullPathName()));
    EXPECT_FALSE (plugin.exists());
}
