/*
 * Works out where a product's plug-in files may lie, and from that whether it is installed, in
 * which version and what to delete. The record's constructor filters the names, and two path lists
 * are built from them: candidates ignore the record's format flags, while targets follow them and
 * point at the binary that carries a version. The installed test and the uninstall read the
 * candidates, the version lookup reads the targets, and the up-to-date test needs both. Nothing is
 * cached, so each call looks at the disk again.
 */
#include "PluginLocations.h"

#include "../ProductLog.h"

#include <ElevatedFileOperations.h>
#include <ElevatedSession.h>
#include <SystemProbes.h>
#include <platform/KnownFolders.h>
#include <platform/Registry.h>

#include <map>

namespace
{
juce::File child (juce::File folder, std::initializer_list<juce::String> components)
{
    for (const auto& c : components)
        folder = folder.getChildFile (c);
    return folder;
}

// An empty or relative path gives the null file, which callers test for; otherwise it would be
// resolved against the working directory.
juce::File folderOf (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

void addUnlessPresent (juce::StringArray& paths, const juce::File& file)
{
    // Case is ignored because Windows paths that differ only in case name the same file.
    if (file != juce::File() && ! paths.contains (file.getFullPathName(), true))
        paths.add (file.getFullPathName());
}

juce::String familyPluginName (const juce::String& family)
{
    if (family.isEmpty())
        return {};
    // "abCD" becomes "Abcd".
    return family.substring (0, 1).toUpperCase() + family.substring (1).toLowerCase();
}
} // namespace

// Names are joined into paths that are later deleted, so separators, drive colons, dot names and
// control characters are refused. Outer spaces are refused too, not trimmed.
bool isPlainPluginName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.trim() != name)
        return false;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

PluginInstallRecord::PluginInstallRecord (const product::Info& info, const juce::String& vst2FolderIn)
    : family (info.familyKey()),
      displayName (info.displayName),
      vst2Folder (vst2FolderIn),
      hasVst2 (info.hasVst2),
      hasVst3 (info.hasVst3),
      hasAu (info.hasAu),
      hasAax (info.hasAax),
      hasClap (info.hasClap)
{
    juce::StringArray names = info.pluginFiles;
    // A product that lists no files is taken to have one plug-in named after its family. The
    // fallback passes through the same filter, so an empty family leaves the record without names.
    if (names.isEmpty())
        names.add (familyPluginName (family));

    for (const auto& name : names)
    {
        if (isPlainPluginName (name))
            pluginFiles.add (name);
        else
            productlog::write (displayName + ": plug-in name is not a plain file name, skipped: \"" + name + "\"",
                               productlog::error);
    }
}

// The registry value counts only when it is a full path to an existing folder that holds
// welko.dll; in every other case the null file is returned and the folder is left out of the
// candidates.
juce::File getRegistryVstPluginsFolder()
{
    const auto value = Tazu::Registry::readString (Tazu::Registry::Hive::localMachine, "Software\\VST", "VSTPluginsPath");
    if (! value.has_value())
        return {};
    const auto folder = folderOf (*value);
    if (folder == juce::File() || ! folder.isDirectory() || ! folder.getChildFile ("welko.dll").existsAsFile())
        return {};
    return folder;
}

// Appends to paths without clearing it or looking at the disk for the files themselves; callers
// test existence.
void getPluginCandidatePaths (const PluginInstallRecord& record, juce::StringArray& paths)
{
    const auto vst2 = folderOf (record.vst2Folder);
    const auto registryFolder = getRegistryVstPluginsFolder();
    const auto programFiles = Tazu::KnownFolders::programFiles();
    const auto common = Tazu::KnownFolders::commonProgramFiles();
    const auto commonX86 = Tazu::KnownFolders::commonProgramFilesX86();

    for (const auto& n : record.pluginFiles)
    {
        if (vst2 != juce::File())
            addUnlessPresent (paths, vst2.getChildFile (n + ".dll"));
        if (registryFolder != juce::File())
            paths.add (registryFolder.getChildFile (n + ".dll").getFullPathName());
        addUnlessPresent (paths, child (programFiles, { "VSTPlugins", n + ".dll" }));
        paths.add (child (commonX86, { "Digidesign", "DAE", "Plug-Ins", n + ".dpm" }).getFullPathName());
        paths.add (child (commonX86, { "Digidesign", "DAE", "Plug-Ins", n + ".dpm.rsr" }).getFullPathName());
        paths.add (child (commonX86, { "Avid", "Audio", "Plug-Ins", n + ".aaxplugin" }).getFullPathName());
        // This is the outer .vst3 path, which may be a single file or a bundle folder;
        // getPluginTargets looks inside the bundle instead.
        paths.add (child (common, { "VST3", n + ".vst3" }).getFullPathName());
        paths.add (child (common, { "Avid", "Audio", "Plug-Ins", n + ".aaxplugin" }).getFullPathName());
    }
}

bool isPluginInstalled (const PluginInstallRecord& record)
{
    juce::StringArray paths;
    getPluginCandidatePaths (record, paths);
    for (const auto& path : paths)
        if (juce::File (path).exists())
            return true;
    return false;
}

void getPluginTargets (const PluginInstallRecord& record, juce::Array<PluginTarget>& targets)
{
    const auto vst2 = folderOf (record.vst2Folder);
    const auto common = Tazu::KnownFolders::commonProgramFiles();
    // Labels are map keys, so with two or more names each needs its suffix, as in "VST3 (A)" and
    // "VST3 (B)"; without it the later name would overwrite the earlier one.
    const bool several = record.pluginFiles.size() >= 2;

    std::map<juce::String, juce::File> byLabel; // plain text order of the labels
    for (const auto& n : record.pluginFiles)
    {
        const auto suffix = several ? " (" + n + ")" : juce::String();

        // Without a usable VST2 folder the target is still listed, with a null path, and so counts
        // as not existing.
        if (record.hasVst2)
            byLabel["VST" + suffix] = vst2 != juce::File() ? vst2.getChildFile (n + ".dll") : juce::File();

        if (record.hasVst3)
        {
            auto vst3 = child (common, { "VST3", n + ".vst3" });
            // A VST3 may be a bundle folder, whose binary lies at Contents/x86_64-win inside it;
            // the version is read from that binary, not from the folder.
            if (! vst3.existsAsFile() && vst3.isDirectory())
                vst3 = child (vst3, { "Contents", "x86_64-win", n + ".vst3" });
            byLabel["VST3" + suffix] = vst3;
        }

        if (record.hasAax)
            byLabel["AAX" + suffix] = child (common, { "Avid", "Audio", "Plug-Ins", n + ".aaxplugin", "Contents", "x64", n + ".aaxplugin" });

        if (record.hasClap)
            byLabel["CLAP" + suffix] = child (common, { "CLAP", n + ".clap" });
    }

    for (const auto& [label, path] : byLabel)
    {
        PluginTarget target;
        target.exists = path != juce::File() && path.exists();
        target.label = label;
        target.version = target.exists ? getFileVersionString (path) : juce::String();
        targets.add (target);
    }
}

// Takes the first existing target in label order, so AAX comes before CLAP, then VST, then VST3.
// The result is empty when no target exists.
juce::String getInstalledPluginVersion (const PluginInstallRecord& record)
{
    juce::Array<PluginTarget> targets;
    getPluginTargets (record, targets);
    for (const auto& t : targets)
        if (t.exists)
            return t.version;
    return {};
}

bool isPluginUpToDate (const PluginInstallRecord& record, const std::string& version)
{
    // Needed before the loop below, which passes without a single comparison when the record has
    // no targets.
    if (! isPluginInstalled (record))
        return false;

    juce::Array<PluginTarget> targets;
    getPluginTargets (record, targets);
    // One missing or differing target is enough to fail: with VST3 at the wanted version but AAX
    // absent, the answer is false. A newer version also counts as differing.
    for (const auto& t : targets)
        if (! t.exists || compareVersions (t.version.toStdString(), version) != 0)
            return false;
    return true;
}

// Works on its own copy and can only switch formats off, never add one the product lacks. This
// narrows the targets but not the candidates, so an uninstall is unaffected by it.
PluginInstallRecord withSwitchedOnFormats (PluginInstallRecord record, bool vst2, bool vst3, bool aax)
{
    record.hasVst2 = record.hasVst2 && vst2;
    record.hasVst3 = record.hasVst3 && vst3;
    record.hasAax = record.hasAax && aax;
    return record;
}

void uninstallPluginFiles (const PluginInstallRecord& record)
{
    uninstallPluginFiles (record, [] (ElevatedFileOperations& batch)
                          { batch.execute (getElevatedSession()); });
}

// The runner is passed in so that the batch can be carried out by something other than the
// elevated session. It receives a reference to a local batch, which must not be kept after the
// call returns.
void uninstallPluginFiles (const PluginInstallRecord& record, const ElevatedBatchRunner& runBatch)
{
    productlog::write ("Requesting admin access to uninstall plugin", productlog::warn);

    juce::StringArray paths;
    getPluginCandidatePaths (record, paths);

    ElevatedFileOperations batch;
    for (const auto& path : paths)
        if (juce::File (path).exists())
            batch.addDelete (path);

    // With nothing to delete, or an empty runner, no elevated work is started.
    if (! batch.deletes.isEmpty() && runBatch)
        runBatch (batch);
}
