/*
 * Decides whether a family's content folder may change to a new place and whether its content
 * moves along. decidePathChange tests the move itself first, then the place, then write access,
 * and the first failing test supplies the refusal text. The place is compared with special folders
 * and roots, while libraryTarget turns a picked folder into a library path. Nothing is kept
 * between calls.
 */
#include "LibraryFolderChecks.h"

#include "ProductManager.h"

#include <platform/Drives.h>
#include <platform/KnownFolders.h>

namespace LibraryFolderChecks
{
namespace
{
    // Climbs from a target that may not exist yet to a folder that can be asked for its free
    // space: with only /a present, /a/b/c gives /a. A root ends the climb even when it is missing.
    juce::File nearestExisting (juce::File folder)
    {
        while (folder.getFullPathName().isNotEmpty() && ! folder.exists() && ! folder.isRoot())
            folder = folder.getParentDirectory();
        return folder;
    }

    // The empty check keeps a location without a path from matching an empty target.
    bool isEqual (const juce::File& target, const juce::File& folder)
    {
        return folder.getFullPathName().isNotEmpty() && target == folder;
    }
} // namespace

bool isInsideOrEqual (const juce::File& file, const juce::File& folder)
{
    return folder.getFullPathName().isNotEmpty() && (file == folder || file.isAChildOf (folder));
}

PathDecision decidePathChange (const juce::String& family, const juce::File& current, bool move, const juce::File& target, const juce::Array<Tazu::Drives::Volume>& volumes)
{
    PathDecision decision;
    const auto refuse = [&decision] (const juce::String& text)
    {
        decision.refusal = text;
        decision.accepted = false;
        return decision;
    };

    if (target.getFullPathName().isEmpty())
        return decision;

    // When the current folder is missing or its name lacks the family, a requested move is dropped
    // and moving stays false.
    if (current.isDirectory() && move && current.getFileName().contains (family))
    {
        if (target == current)
            return refuse ("Content folder is already in this location.");
        if (target.isAChildOf (current))
            return refuse ("Destination folder can not be inside source folder.");
        // Set before the later tests, so a refusal can still carry moving = true; read accepted
        // first.
        decision.moving = true;

        // Another volume (told by device, not by equal free space) must hold the content.
        if (! Tazu::Drives::areOnSameVolume (current, target)
            && nearestExisting (target).getBytesFreeOnVolume() < ProductManager::getFolderSize (current))
            return refuse ("The destination drive does not have enough free space for the content folder.");
    }

    const auto prefix = "Unable to set library to: '" + target.getFullPathName() + "'. ";
    if (isUnsuitableLocation (target, volumes))
        return refuse (prefix + "Not a suitable location for content.");
    if (! ProductManager::hasWriteAccess (target))
        return refuse (prefix + "Unable to write to folder.");

    decision.accepted = true;
    return decision;
}

bool isUnsuitableLocation (const juce::File& target, const juce::Array<Tazu::Drives::Volume>& volumes)
{
    using KF = Tazu::KnownFolders;
    const auto special = [] (juce::File::SpecialLocationType type)
    { return juce::File::getSpecialLocation (type); };

    // These refuse their whole subtree, while the next list refuses only the folder itself:
    // Documents/Samples passes it where Documents does not.
    for (const auto& folder : { KF::desktop(),
                                KF::temporaryFolder(),
                                special (juce::File::tempDirectory),
                                KF::programFiles() }) // this platform has no system or x86 program folder of its own
        if (isInsideOrEqual (target, folder))
            return true;

    for (const auto& folder : { KF::home(),
                                special (juce::File::userMusicDirectory),
                                special (juce::File::userDocumentsDirectory),
                                special (juce::File::userMoviesDirectory),
                                KF::desktop(),
                                special (juce::File::userPicturesDirectory),
                                KF::commonDocuments(),
                                KF::commonApplicationData() })
        if (isEqual (target, folder))
            return true;

    juce::Array<juce::File> roots;
    juce::File::findFileSystemRoots (roots);
    for (const auto& volume : volumes)
        roots.add (volume.root);
    for (const auto& root : roots)
        if (isEqual (target, root))
            return true;
    return false;
}

juce::File libraryTarget (const juce::File& chosen, const juce::String& family)
{
    // Picking the library again gives the same path, not a nested one: with family Abc, "/m/Abc
    // library" stays and /m becomes "/m/Abc library".
    if (chosen.getFileName().contains (family))
        return chosen;
    return chosen.getChildFile (family + " library");
}
} // namespace LibraryFolderChecks
