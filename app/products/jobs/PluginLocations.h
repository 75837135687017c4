#pragma once

#include "../ProductInfo.h"

#include <functional>

class ElevatedFileOperations;

/** What is needed to find one product's installed plug-in files. Only plain file names
    (no folder separators, drive colons, control characters, "." or "..") are kept in
    pluginFiles: the names end up in paths that are deleted or moved. */
struct PluginInstallRecord
{
    PluginInstallRecord() = default;
    PluginInstallRecord (const product::Info& info, const juce::String& vst2Folder);

    juce::String family;
    juce::String displayName;
    juce::StringArray pluginFiles;
    juce::String vst2Folder;
    bool hasVst2 = false, hasVst3 = false, hasAu = false, hasAax = false;
    bool hasClap = false;
};

/** One plug-in file the product's formats should have installed. */
struct PluginTarget
{
    bool exists = false;
    juce::String label;
    juce::String version;
};

/** A name that may be used as one file name inside a plug-in folder. */
bool isPlainPluginName (const juce::String& name);

/** Every place where a plug-in file of the product may lie, for all formats but CLAP. */
void getPluginCandidatePaths (const PluginInstallRecord& record, juce::StringArray& paths);

/** True when any candidate path exists (file or folder). */
bool isPluginInstalled (const PluginInstallRecord& record);

/** The plug-in files of the product's formats, ordered by label. */
void getPluginTargets (const PluginInstallRecord& record, juce::Array<PluginTarget>& targets);

/** The version of the first existing target; empty when none exists. */
juce::String getInstalledPluginVersion (const PluginInstallRecord& record);

/** True when the plug-in is installed and every target exists with this version (no
    targets at all count as up to date): the installer of that version is not needed. */
bool isPluginUpToDate (const PluginInstallRecord& record, const std::string& version);

/** The record without the formats that are switched off: the installer was told not to
    install them (its components argument), so their files are no targets. */
PluginInstallRecord withSwitchedOnFormats (PluginInstallRecord record, bool vst2, bool vst3, bool aax);

/** Runs one batch of elevated file operations; the default executes it with the
    process-wide elevated session. */
using ElevatedBatchRunner = std::function<void (ElevatedFileOperations&)>;

/** Deletes every existing candidate: directly where possible, the rest as one elevated
    batch. Blocks the calling thread while the elevated session works. */
void uninstallPluginFiles (const PluginInstallRecord& record);
void uninstallPluginFiles (const PluginInstallRecord& record, const ElevatedBatchRunner& runBatch);

/** The registry's VST folder when it exists and holds "welko.dll"; an empty file otherwise. */
juce::File getRegistryVstPluginsFolder();
