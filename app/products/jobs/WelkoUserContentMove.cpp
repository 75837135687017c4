/*
 * Moves a user's own files from the old family folder to a "welko" folder below the user-content
 * root, keeping their relative paths. moveWelkoUserContent decides whether a move is due,
 * isWelkoUserFile picks the files, and moveOneUserFile moves each on its own, so one failure does
 * not stop the rest. Results go to the log only. No marker is kept: a later call takes up whatever
 * is still in the old folder.
 */
#include "WelkoUserContentMove.h"

#include "../FamilySettings.h"
#include "../ProductLog.h"
#include "ContentFileMoves.h"

#include <SystemProbes.h>
#include <platform/KnownFolders.h>

namespace
{
bool isWelkoUserFile (const juce::File& file)
{
    static const char* const names[] = { "bookmarks.csv", "favorites.csv", "likes.csv", "preferences.json", "user_tags.csv" };
    for (auto* name : names)
        if (file.getFileName().equalsIgnoreCase (name))
            return true;

    // Only the immediate parent counts, at whatever depth that folder lies.
    const auto parent = file.getParentDirectory().getFileName();
    return parent.equalsIgnoreCase ("User presets") || parent.equalsIgnoreCase ("User samples");
}

// A target with content wins and the source stays where it is; an empty target file gives way.
void moveOneUserFile (const juce::File& source, const juce::File& target)
{
    productlog::write ("Attempting to move user file: " + source.getFullPathName() + " to " + target.getFullPathName(),
                       productlog::info);

    // A failure here is only logged; the move below is still attempted and reports its own error.
    const auto parent = target.getParentDirectory();
    if (! parent.createDirectory().wasOk() || ! parent.isDirectory())
        productlog::write ("Could not create folder: " + parent.getFullPathName(), productlog::error);

    if (target.existsAsFile() && target.getSize() > 0)
    {
        productlog::write ("Destination already exists with size " + juce::String (target.getSize()) + " and date "
                               + target.getLastModificationTime().toString (true, true, true, false),
                           productlog::error);
        return;
    }

    // Tested before the empty-file case, so that a folder with the target's name is not touched.
    if (target.isDirectory())
    {
        productlog::write ("Could not move file: " + source.getFullPathName() + " to " + target.getFullPathName()
                               + " (a folder has that name)",
                           productlog::error);
        return;
    }

    if (target.existsAsFile())
    {
        target.deleteFile();
        productlog::write ("Destination already exists but is 0 bytes, replacing", productlog::info);
    }

    if (contentfiles::moveToFreePath (source, target))
        return;

    // Copying is the second attempt when the move fails. The target must still be absent, because
    // copyFileTo would replace an existing file, and the source is deleted only once the copy has
    // the same size.
    if (! target.exists() && source.copyFileTo (target) && target.getSize() == source.getSize())
    {
        source.deleteFile();
        return;
    }

    productlog::write ("Could not move file: " + source.getFullPathName() + " to " + target.getFullPathName(),
                       productlog::error);
}
} // namespace

void moveWelkoUserContent (const product::Info& product, const juce::String& userFolderRoot)
{
    // A result of zero goes on, so 4.5.0 itself is moved.
    if (product.family != "WELKO" || compareVersions ("4.5.0", product.version) < 0)
        return;

    productlog::write ("Installing Welko 4.5.0 or later, moving user content to new folder", productlog::info);
    FamilySettings::flushPendingSaves(); // the old folder holds the settings file being saved

    // Without an absolute root the new folder could not be determined, so nothing is moved.
    if (! juce::File::isAbsolutePath (userFolderRoot))
    {
        productlog::write ("Welko user content stays in place: the user-content root is not set", productlog::warn);
        return;
    }

    const auto oldFolder = Tazu::KnownFolders::familyFolder ("welko");
    const auto newFolder = juce::File (userFolderRoot).getChildFile ("welko");

    // Two checks, because differently written paths can lead to the same folder, and its files
    // would then be moved onto themselves.
    if (contentfiles::samePathIgnoringCase (oldFolder, newFolder) || contentfiles::isSameFile (oldFolder, newFolder))
        return;

    for (const auto& file : contentfiles::listFilesBelow (oldFolder))
    {
        // Files that are already in the new folder (when it lies below the old one) stay.
        if (file.isAChildOf (newFolder))
            continue;
        if (! isWelkoUserFile (file))
            continue;

        // The path below the old folder is kept: "User presets/Lead.fxp" arrives as "welko/User
        // presets/Lead.fxp" below the root.
        moveOneUserFile (file, newFolder.getChildFile (file.getRelativePathFrom (oldFolder)));
    }
}
