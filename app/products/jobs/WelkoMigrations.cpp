#include "../WelkoMigrations.h"

#include "../FamilySettings.h"
#include "../ProductLog.h"
#include "FolderMerge.h"
#include "WelkoPresetConverters.h"

#include <JsonFile.h>
#include <SystemProbes.h>
#include <juce_events/juce_events.h>
#include <platform/KnownFolders.h>

#include <algorithm>

namespace
{
struct Guard
{
    const char* family;
    const char* minimumVersion;
};

bool isUsableFolder (const juce::File& folder)
{
    return folder != juce::File() && folder.isDirectory();
}

/** The common frame: family and version guard, marker, passes, marker written after. */
template <typename Passes>
void runOnce (const product::Info& product,
              Tazu::JsonFile& appSettings,
              const char* keyHead,
              std::initializer_list<Guard> guards,
              const char* description,
              Passes&& passes)
{
    const auto applies = std::any_of (guards.begin(), guards.end(), [&product] (const Guard& guard)
                                      { return product.family == guard.family
                                               && compareVersions (guard.minimumVersion, product.version) >= 0; });
    if (! applies)
        return;

    const auto family = juce::String::fromUTF8 (product.family.c_str());
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        productlog::write ("The " + juce::String (description) + " of " + family + " runs on the message thread only",
                           productlog::error);
        return;
    }

    const auto key = juce::String (keyHead) + family.toLowerCase();
    if (appSettings.getBool (key, false))
        return;

    if (! passes (family))
    {
        productlog::write ("The " + juce::String (description) + " of " + family
                               + " did not finish; it runs again next time",
                           productlog::warn);
        return;
    }

    Tazu::setValueAtPath (appSettings.data, key, true);
    if (! appSettings.save())
        productlog::write ("Failed to save: " + appSettings.getFile().getFullPathName(), productlog::error);
}

/** One scanned folder of a pass: a base folder that must exist, the folder below it
    that is scanned (may be missing) and the sub-path put in front of the effect folders. */
struct PassFolder
{
    juce::File base;
    const char* scanned;
    const char* subPath;
};

/** Runs the pass on each folder; a base folder that is unset or missing leaves the
    migration undone. */
template <typename Pass>
bool runOnFolders (std::initializer_list<PassFolder> folders, Pass&& pass)
{
    bool done = true;
    for (const auto& folder : folders)
    {
        if (! isUsableFolder (folder.base))
        {
            productlog::write ("Folder not available for the migration: \"" + folder.base.getFullPathName() + "\"",
                               productlog::warn);
            done = false;
            continue;
        }
        const auto scanned = *folder.scanned != 0 ? folder.base.getChildFile (folder.scanned) : folder.base;
        done = pass (scanned, juce::String (folder.subPath)) && done;
    }
    return done;
}

} // namespace

void renameWelkoFxPresets (const product::Info& product, Tazu::JsonFile& appSettings)
{
    runOnce (product, appSettings, "/rename/", { { "WELKO", "5.3.0" } }, "effect preset migration", [] (const juce::String& family)
             {
                 const auto prefixes = welkopresets::makeFxPrefixEffects();
                 const auto& extensions = welkopresets::legacyFxExtensions();
                 return runOnFolders ({ { FamilySettings::getLibraryFolder (family), "FX Presets", "" },
                                        { FamilySettings::getUserFolder (family), "User presets", "FX Presets/" } },
                                      [&] (const juce::File& folder, const juce::String& subPath)
                                      { return welkopresets::moveFxPresetsIntoEffectFolders (prefixes, extensions, folder, subPath); }); });
}

void renameWelkoTrancegatePresets (const product::Info& product, Tazu::JsonFile& appSettings)
{
    runOnce (product, appSettings, "/rename_tg/", { { "WELKO", "5.3.7" } }, "trancegate preset migration", [] (const juce::String& family)
             { return runOnFolders ({ { FamilySettings::getLibraryFolder (family), "FX Presets", "" },
                                      { FamilySettings::getUserFolder (family), "User presets", "FX Presets/" } },
                                    [] (const juce::File& folder, const juce::String& subPath)
                                    { return welkopresets::moveTrancegatePresetsIntoFolder (folder, subPath); }); });
}

void mergeWelkoUserContent (const product::Info& product, Tazu::JsonFile& appSettings)
{
    runOnce (product, appSettings, "/merge/", { { "WELKO", "4.5.5" }, { "FARNHOLT", "2.0.5" } }, "folder merge", [] (const juce::String& family)
             { return runOnFolders ({ { Tazu::KnownFolders::familyFolder (family), "", "" },
                                      { FamilySettings::getUserFolder (family), "", "" } },
                                    [] (const juce::File& folder, const juce::String&)
                                    { return mergeHashNamedSubfolders (folder); }); });
}
