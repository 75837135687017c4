/*
 * Lifts files out of sub-folders into the folder above and reports failure only at the end.
 * Modification times alone decide which copy wins, so the order in which sub-folders are visited
 * matters little.
 */
#include "FolderMerge.h"

#include "../ProductLog.h"
#include "ContentFileMoves.h"

bool mergeHashNamedSubfolders (juce::File folder)
{
    bool allCopied = true;

    for (const auto& subfolder : contentfiles::listChildren (folder, juce::File::findDirectories, true))
    {
        // Only the length is tested, not the characters.
        if (subfolder.getFileName().length() != 32 || subfolder.isSymbolicLink())
            continue;

        for (const auto& source : contentfiles::listFilesBelow (subfolder))
        {
            // For example, folder/<32 characters>/a/b.txt lands at folder/a/b.txt.
            const auto target = folder.getChildFile (source.getRelativePathFrom (subfolder));
            target.getParentDirectory().createDirectory();

            if (target.existsAsFile() && source.getLastModificationTime() <= target.getLastModificationTime())
            {
                productlog::write ("No need to copy " + source.getFullPathName() + " to " + target.getFullPathName(),
                                   productlog::info);
                continue;
            }

            if (contentfiles::copyOver (source, target))
            {
                // The copy takes over its source's time, so a second run finds equal times and
                // skips it, and a newer file from another sub-folder still replaces it.
                target.setLastModificationTime (source.getLastModificationTime());
                productlog::write ("Copy " + source.getFullPathName() + " to " + target.getFullPathName(), productlog::info);
            }
            else
            {
                productlog::write ("Copy failed " + source.getFullPathName() + " to " + target.getFullPathName(),
                                   productlog::error);
                allCopied = false;
            }
        }
    }
    return allCopied;
}
