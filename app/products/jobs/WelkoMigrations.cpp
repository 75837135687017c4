/*
 * Runs one-off migrations of a product family's folders and remembers each finished one by a
 * marker in the app settings. The three public functions supply a marker, the versions they apply
 * from and the work itself; runOnce does the checks around that work. The two preset migrations go
 * through runPresetPasses, which covers the content folder and then the user folder, while the
 * merge walks its own pair of folders. Work that reports false leaves the marker unset, so it is
 * repeated as a whole at the next call and must cope with folders that are partly done.
 */
#include "../WelkoMigrations.h"

#include "../FamilySettings.h"
#include "../ProductLog.h"
#include "FolderMerge.h"
#include "WelkoPresetConverters.h"

#include <JsonFile.h>
#include <SettingsKeys.h>
#include <SystemProbes.h>
#include <juce_events/juce_events.h>
#include <platform/KnownFolders.h>

#include <algorithm>

namespace
{
// One family and the lowest version it is migrated from. Both must match within the same guard, so
// one family's lower minimum does not let another family in.
struct Guard
{
    const char* family;
    const char* minimumVersion;
};

/** The common frame: family and version guard, marker, passes, marker written after. */
template <typename Passes>
void runOnce (const product::Info& product,
              Tazu::JsonFile& appSettings,
              Tazu::Settings::BoolKey (*markerOf) (const juce::String&),
              std::initializer_list<Guard> guards,
              const char* description,
              Passes&& passes)
{
    // The minimum is the first argument and zero counts as reached, so version 5.3.0 itself passes
    // a minimum of 5.3.0. Products without a matching guard leave here without a log entry.
    const auto applies = std::any_of (guards.begin(), guards.end(), [&product] (const Guard& guard)
                                      { return product.family == guard.family
                                               && compareVersions (guard.minimumVersion, product.version) >= 0; });
    if (! applies)
        return;

    const auto family = product.familyKey();
    // Returning before the marker is touched keeps the migration due, so a later call on the right
    // thread still does it.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        productlog::write ("The " + juce::String (description) + " of " + family + " runs on the message thread only",
                           productlog::error);
        return;
    }

    const auto marker = markerOf (family);
    if (Tazu::Settings::read (appSettings, marker))
        return;

    // The passes walk the family's folder, where a settings save must not be half-written.
    FamilySettings::flushPendingSaves();
    if (! passes (family))
    {
        productlog::write ("The " + juce::String (description) + " of " + family + " did not finish; it runs again next time",
                           productlog::warn);
        return;
    }

    // Written only after the passes succeeded. If the save fails, the work stays done but is
    // attempted again next time.
    if (! Tazu::Settings::write (appSettings, marker, true))
        productlog::write ("Failed to save: " + appSettings.getFile().getFullPathName(), productlog::error);
}

/** A folder a pass needs: set and existing; logged when not. */
bool isAvailable (const juce::File& folder)
{
    if (folder != juce::File() && folder.isDirectory())
        return true;
    // The quotes make an unset folder recognisable in the log, where it shows as "".
    productlog::write ("Folder not available for the migration: \"" + folder.getFullPathName() + "\"", productlog::warn);
    return false;
}

/** The preset passes: the content folder's "FX Presets" (presets whose new name is taken
    go to the user folder), then the user folder's "User presets" with the sub-path
    "FX Presets/". A content or user folder that is unset or missing leaves the migration
    undone. */
template <typename Pass>
bool runPresetPasses (const juce::String& family, Pass&& pass)
{
    const auto content = FamilySettings::getLibraryFolder (family);
    const auto user = FamilySettings::getUserFolder (family);
    bool done = true;

    // The pass stands left of "&&" so that it runs whatever the earlier result was. With the empty
    // sub-path a chorus preset lands in "FX Presets/chorus"; one whose name is taken goes to "User
    // presets/FX Presets/chorus" in the user folder.
    if (isAvailable (content))
        done = pass (content.getChildFile ("FX Presets"), juce::String(), welkopresets::Overflow { user, "User presets", "FX Presets/" }) && done;
    else
        done = false;

    // Here the sub-path supplies the "FX Presets/" level, giving the same layout as the overflow
    // above. These presets are in the user folder already, so no overflow is given and a taken
    // name is numbered on the spot.
    if (isAvailable (user))
        done = pass (user.getChildFile ("User presets"), juce::String ("FX Presets/"), std::nullopt) && done;
    else
        done = false;

    return done;
}

using Overflow = std::optional<welkopresets::Overflow>;
} // namespace

void renameWelkoFxPresets (const product::Info& product, Tazu::JsonFile& appSettings)
{
    runOnce (product, appSettings, &Tazu::Settings::renameMarker, { { "WELKO", "5.3.0" } }, "effect preset migration", [] (const juce::String& family)
             {
                 // Built once and used by both passes; the references stay valid because
                 // runPresetPasses returns before this lambda does.
                 const auto prefixes = welkopresets::makeFxPrefixEffects();
                 const auto& extensions = welkopresets::legacyFxExtensions();
                 return runPresetPasses (family, [&] (const juce::File& folder, const juce::String& subPath, const Overflow& overflow)
                                         { return welkopresets::moveFxPresetsIntoEffectFolders (prefixes, extensions, folder, subPath, overflow); }); });
}

void renameWelkoTrancegatePresets (const product::Info& product, Tazu::JsonFile& appSettings)
{
    // Has a marker of its own, so it runs even where the effect preset migration was finished
    // earlier.
    runOnce (product, appSettings, &Tazu::Settings::renameTrancegateMarker, { { "WELKO", "5.3.7" } }, "trancegate preset migration", [] (const juce::String& family)
             { return runPresetPasses (family, [] (const juce::File& folder, const juce::String& subPath, const Overflow& overflow)
                                       { return welkopresets::moveTrancegatePresetsIntoFolder (folder, subPath, overflow); }); });
}

void mergeWelkoUserContent (const product::Info& product, Tazu::JsonFile& appSettings)
{
    runOnce (product, appSettings, &Tazu::Settings::mergeMarker, { { "WELKO", "4.5.5" }, { "FARNHOLT", "2.0.5" } }, "folder merge", [] (const juce::String& family)
             {
                 bool done = true;
                 // The bracketed part comes first so that the second folder is still merged when
                 // the first is missing or fails.
                 for (const auto& folder : { Tazu::KnownFolders::familyFolder (family), FamilySettings::getUserFolder (family) })
                     done = (isAvailable (folder) && mergeHashNamedSubfolders (folder)) && done;
                 return done; });
}
