/*
 * Settles where each product family keeps its library and user files, and records it in the
 * family's settings, in the placeholder map and, for Welko, in the registry. Registration prefers
 * a stored library folder and otherwise picks a default, beside another family's library or on the
 * content drive with the most free space. A default or a folder set later goes through
 * adoptLibraryFolder, which has the family's products verified against it and tells the listeners.
 * A family's deep-verified mark is kept both in its settings and in a locked map for the current
 * run.
 */
#include "ProductManager.h"

#include "FamilySettings.h"
#include "ProductLog.h"
#include "ProductManagerInternal.h"
#include "jobs/CleanupWelkoContentJob.h"
#include "jobs/FirstRunJob.h"

#include <SystemProbes.h>

#include <optional>

namespace
{
// The value is a sum of flags, 1 for list, 2 for write and 4 for read, so 5 gives "list / read".
// The mask keeps the index within the eight texts for any input.
const char* accessRightsText (int rights)
{
    static const char* const texts[] = { "no access at all",
                                         "list only (no read or write access)",
                                         "write only (no list or read)",
                                         "list / write (no read access)",
                                         "read only (no list or write)",
                                         "list / read (no write access)",
                                         "read / write (no list access)",
                                         "normal" };
    return texts[rights & 7];
}

// Empty or relative text becomes the empty File, which the callers test for as "no folder";
// juce::File itself expects an absolute path.
juce::File asFolder (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

bool isWelko (const juce::String& family)
{
    return family.equalsIgnoreCase ("Welko");
}
} // namespace

// Adds a family and brings its folders into use on the message thread. Families without content
// stop after the user folder; for the others the library comes from the settings, then for Welko
// from the registry, then from the default.
void ProductManager::registerFamily (juce::String family, bool hasContent)
{
    checkMessageThread ("registerFamily");
    const auto key = family.toLowerCase();
    // Each family with content gets a placeholder made from its key, so a reserved name would
    // overwrite an entry that has another use.
    if (isReservedPlaceholderKey (key))
    {
        productlog::write ("Skipping family with a reserved name: \"" + family + "\"", productlog::error);
        return;
    }

    families.push_back (family);
    std::stable_sort (families.begin(), families.end(), [] (const juce::String& a, const juce::String& b)
                      { return a.compareIgnoreCase (b) < 0; });

    // Stored in lower case, as hasContentFolder looks it up.
    if (! hasContent)
        familiesWithoutContent.insert (key);

    // What changes in the family's settings is saved once, after both folders are known.
    const auto storedFolders = FamilySettings::getFolderTexts (family);
    // A value left unset here means that the stored setting stays untouched.
    std::optional<juce::String> userFolderToStore, libraryToStore;
    if (userFolderRoot.isEmpty() || ! juce::File::isAbsolutePath (userFolderRoot))
    {
        productlog::write ("Family: " + family + " has no user folder yet: the user-content root is not set",
                           productlog::warn);
    }
    else
    {
        const auto expected = juce::File (userFolderRoot).getChildFile (key);
        // The folder is created and stored only if the settings name another one; a path that
        // differs just in upper and lower case counts as the same.
        if (! asFolder (storedFolders.user).getFullPathName().equalsIgnoreCase (expected.getFullPathName()))
        {
            expected.createDirectory();
            userFolderToStore = expected.getFullPathName();
        }
    }

    // Captures by reference, so it saves whatever the steps before the call have put into the two
    // optionals.
    const auto saveSettings = [&]
    { FamilySettings::setFolders (family, userFolderToStore, libraryToStore); };

    if (! hasContent)
    {
        saveSettings();
        productlog::write ("Family: " + family + " has no content folder", productlog::info);
        callListeners ([&family] (Listener& l)
                       { l.familyChanged (family); });
        return;
    }

    auto library = asFolder (storedFolders.library);
    // True means that the library was already known, in which case the adoption steps further down
    // are skipped.
    bool fromSettings = library != juce::File();

    if (! fromSettings && isWelko (family))
    {
        const auto legacy = juce::String::fromUTF8 (readRegistryString ("Tazu", "Welko", "ContentPath", "").c_str());
        library = asFolder (legacy);
        if (library != juce::File())
        {
            // A registry value counts as a known folder and is also copied to the settings, where
            // the next start finds it first.
            fromSettings = true;
            libraryToStore = library.getFullPathName();
        }
    }

    if (! fromSettings)
    {
        library = getDefaultLibraryFolder (family, true);
        libraryToStore = library.getFullPathName();
    }

    // Saved before the adoption, so that the verifications and the first run it starts can already
    // read the new folder.
    saveSettings();
    if (! fromSettings)
        adoptLibraryFolder (family, library.getFullPathName(), false);

    // A new default folder is made with the content folders after the catalogue is read.
    productlog::write ("Family: " + family + " @ \"" + library.getFullPathName() + "\" : "
                           + (library.exists() ? juce::String (accessRightsText (getAccessRights (library))) : juce::String ("does not exist yet")),
                       productlog::info);

    if (fromSettings)
    {
        // A known folder needs only its placeholder set; for a new one adoptLibraryFolder has done
        // this.
        placeholders["$" + key + "$"] = library.getFullPathName();
        if (isWelko (family))
            generalPool.addJob (new CleanupWelkoContentJob (replacePlaceholders ("$welko$") + "/Presets/"), true);
    }

    callListeners ([&family] (Listener& l)
                   { l.familyChanged (family); });
}

juce::File ProductManager::getLibraryFolder (const juce::String& family)
{
    return FamilySettings::getLibraryFolder (family);
}

juce::File ProductManager::getLibraryFolderOf (const juce::String& family) const
{
    return getLibraryFolder (family);
}

juce::File ProductManager::getUserFolder (const juce::String& family)
{
    return FamilySettings::getUserFolder (family);
}

// Proposes a folder without creating it. If another family uses "D:/Tazu/Abc library", the result
// for Welko is "D:/Tazu/Welko library". Without such a neighbour the best candidate root is used,
// and without any root the result is the empty File.
juce::File ProductManager::getDefaultLibraryFolder (const juce::String& family, bool nextToOthers) const
{
    if (nextToOthers)
    {
        for (const auto& other : families)
        {
            if (other.equalsIgnoreCase (family) || ! hasContentFolder (other))
                continue;
            // The folder each registered family uses, as its placeholder holds it (the
            // settings file says the same, and re-reading every file made this quadratic).
            const auto folder = asFolder (getFamilyFolder (other));
            // The first existing folder wins, and since families is kept sorted, that is the first
            // in alphabetical order.
            if (folder != juce::File() && folder.isDirectory())
                return folder.getParentDirectory().getChildFile (family + " library");
        }
    }

    const auto candidates = getLibraryCandidateRoots();
    if (candidates.empty())
        return {};
    return candidates.front().first.getChildFile (family + " library");
}

std::vector<ProductManager::LibraryCandidate> ProductManager::getLibraryCandidateRoots() const
{
    std::vector<LibraryCandidate> candidates;
    for (const auto& drive : host.contentDrives())
        candidates.emplace_back (ContentDrives::libraryBase (drive).getChildFile ("Tazu"), drive.freeBytes);

    // Most free space first: drives with 200 GB and 500 GB free come out as 500, 200. Drives with
    // equal space keep the order in which the host lists them.
    std::stable_sort (candidates.begin(), candidates.end(), [] (const LibraryCandidate& a, const LibraryCandidate& b)
                      { return a.second > b.second; });
    return candidates;
}

void ProductManager::setLibraryFolder (const juce::String& family, const juce::File& folder, bool createFolders)
{
    checkMessageThread ("setLibraryFolder");
    const auto path = folder.getFullPathName();
    FamilySettings::setLibraryFolder (family, path);
    adoptLibraryFolder (family, path, createFolders);
}

// Makes a path the family's library for the running application. The settings are not written
// here; both callers have saved them before.
void ProductManager::adoptLibraryFolder (const juce::String& family, const juce::String& path, bool createFolders)
{
    if (isWelko (family))
        writeRegistryString ("Tazu", "Welko", "ContentPath", path.toStdString());

    // Set before the steps below, so that the folders created and the products verified are those
    // of the new location.
    placeholders["$" + family.toLowerCase() + "$"] = path;

    if (createFolders)
        createContentFolders();

    // The new folder may hold other files than the old one, so the state of each product in the
    // family is checked again.
    for (const auto id : productIds)
        if (const auto* product = findProduct (id))
            if (product->info.familyKey().equalsIgnoreCase (family))
                verifyProduct (id, true, true);

    queueFirstRun (family, false);

    for (const auto& [name, url] : deferredAutoDownloads)
        runAutoDownload (name, url);

    callListeners ([] (Listener& l)
                   { l.foldersChanged(); });
}

bool ProductManager::hasContentFolder (const juce::String& family) const
{
    // Only the exceptions are listed, so a family that was never registered counts as having
    // content.
    return familiesWithoutContent.count (family.toLowerCase()) == 0;
}

// Either source is enough: the settings remember earlier runs, and the map still answers for this
// run if the save to disk failed.
bool ProductManager::isDeepVerified (const juce::String& family) const
{
    if (FamilySettings::isDeepVerified (family))
        return true;

    const juce::ScopedLock lock (deepVerifiedLock);
    const auto found = deepVerifiedThisRun.find (family.toLowerCase());
    return found != deepVerifiedThisRun.end() && found->second;
}

void ProductManager::setDeepVerified (const juce::String& family)
{
    FamilySettings::setDeepVerified (family);

    // Taken only after the settings call has returned, so this lock is not held together with the
    // settings lock.
    const juce::ScopedLock lock (deepVerifiedLock);
    deepVerifiedThisRun[family.toLowerCase()] = true;
}
