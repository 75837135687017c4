// The VST2 folder and the user-content root, chosen by the user for all families at once.

#include "../FamilySettings.h"
#include "../ProductLog.h"
#include "../ProductManagerInternal.h"
#include "ContentFileMoves.h"
#include "PluginLocations.h"

#include <ElevatedFileOperations.h>
#include <platform/KnownFolders.h>

namespace
{
bool isRootOrHome (const juce::File& folder)
{
    return folder == juce::File() || folder.isRoot() || folder.getParentDirectory() == folder
           || folder == Tazu::KnownFolders::home();
}

/** Whole files compared byte for byte. */
bool haveSameContent (const juce::File& a, const juce::File& b)
{
    if (a.getSize() != b.getSize())
        return false;

    juce::FileInputStream inA (a), inB (b);
    if (! inA.openedOk() || ! inB.openedOk())
        return false;

    juce::HeapBlock<char> bufferA (65536), bufferB (65536);
    for (;;)
    {
        const auto readA = inA.read (bufferA, 65536);
        const auto readB = inB.read (bufferB, 65536);
        if (readA != readB)
            return false;
        if (readA <= 0)
            return true;
        if (std::memcmp (bufferA, bufferB, (size_t) readA) != 0)
            return false;
    }
}

/** Moves the file, else copies it and deletes the source once the copy is complete. */
void moveOrCopy (const juce::File& source, const juce::File& target)
{
    target.getParentDirectory().createDirectory();
    if (source.moveFileTo (target))
        return;
    if (source.copyFileTo (target) && target.getSize() == source.getSize())
        source.deleteFile();
}

/** Moves every file below oldFolder to the same place below newFolder: identical files
    already there make the source go, differing ones arrive under a numbered name. */
void mergeUserFiles (const juce::File& oldFolder, const juce::File& newFolder)
{
    juce::Array<juce::File> files;
    for (const auto& entry : juce::RangedDirectoryIterator (oldFolder, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
        files.add (entry.getFile());

    for (const auto& file : files)
    {
        auto target = newFolder.getChildFile (file.getRelativePathFrom (oldFolder));
        if (contentfiles::isSameFile (file, target))
            continue; // already there under another name of the same folder
        if (! target.exists())
        {
            moveOrCopy (file, target);
            continue;
        }
        if (target.existsAsFile() && haveSameContent (file, target))
        {
            file.deleteFile();
            continue;
        }
        moveOrCopy (file, target.getNonexistentSibling (true));
    }
}

/** Deletes the leftover ".DS_Store" and "thumbs.db" files and every folder that is then
    empty, deepest first, below the root and the root itself. */
void tidyFolder (const juce::File& root)
{
    juce::Array<juce::File> folders { root };
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findDirectories, juce::File::FollowSymlinks::no))
        folders.add (entry.getFile());

    for (int i = folders.size(); --i >= 0;)
    {
        const auto& folder = folders.getReference (i);
        if (folder.isSymbolicLink())
            continue;
        folder.getChildFile (".DS_Store").deleteFile();
        folder.getChildFile ("thumbs.db").deleteFile();
        folder.deleteFile(); // succeeds only for an empty folder
    }
}

bool samePath (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
}
} // namespace

void ProductManager::setVst2Path (const juce::File& folder, bool moveExisting)
{
    checkMessageThread ("setVst2Path");
    const auto currentFolder = getVst2Path();
    if (moveExisting)
    {
        juce::StringArray names;
        for (const auto id : productIds)
        {
            const auto* product = findProduct (id);
            if (product == nullptr || ! product->info.hasVst2)
                continue;
            // The record keeps plain file names only, so no name can leave the folder.
            for (const auto& name : PluginInstallRecord (product->info, currentFolder).pluginFiles)
                names.addIfNotAlreadyThere (name, true);
        }

        ElevatedFileOperations batch;
        const auto oldFolder = juce::File::isAbsolutePath (currentFolder) ? juce::File (currentFolder) : juce::File();
        if (oldFolder != juce::File() && folder != juce::File())
        {
            for (const auto& name : names)
            {
                const auto source = oldFolder.getChildFile (name + ".dll");
                const auto target = folder.getChildFile (name + ".dll");
                if (source.existsAsFile() && ! target.exists() && ! samePath (source, target))
                    batch.addMove (source.getFullPathName(), target.getFullPathName());
            }
        }

        productlog::write ("Requesting admin access to move vst2 plugin", productlog::warn);
        if (! batch.moves.isEmpty())
            runElevated (batch);
        callListeners ([] (Listener& l)
                       { l.foldersChanged(); });
    }

    setVst2Folder (folder.getFullPathName());
    productlog::write ("VST2 path: " + folder.getFullPathName(), productlog::info);
    callListeners ([] (Listener& l)
                   { l.foldersChanged(); });
}

void ProductManager::setUserFolder (const juce::File& root, bool moveFiles)
{
    checkMessageThread ("setUserFolder");
    productlog::write ("User folder: " + root.getFullPathName(), productlog::info);
    userFolderRoot = root.getFullPathName();

    if (root == juce::File())
        return;

    for (const auto& family : families)
    {
        const auto key = family.toLowerCase();
        const auto stored = FamilySettings::getUserFolderText (family);
        const auto oldFolder = juce::File::isAbsolutePath (stored) ? juce::File (stored) : juce::File();
        const auto newFolder = root.getChildFile (key);

        if (oldFolder != juce::File() && samePath (oldFolder, newFolder))
            continue;

        if (moveFiles && oldFolder.isDirectory())
        {
            // Only a family's own folder moves (never a root or the home folder), and never
            // into or out of itself.
            if (! oldFolder.getFileName().equalsIgnoreCase (key) || isRootOrHome (oldFolder))
            {
                productlog::write ("Not moving user folder " + oldFolder.getFullPathName() + " of " + family
                                       + ": it is not the family's own folder",
                                   productlog::warn);
            }
            else if (newFolder.isAChildOf (oldFolder) || oldFolder.isAChildOf (newFolder)
                     || contentfiles::isSameFile (oldFolder, newFolder)
                     || contentfiles::resolved (newFolder).isAChildOf (contentfiles::resolved (oldFolder))
                     || contentfiles::resolved (oldFolder).isAChildOf (contentfiles::resolved (newFolder)))
            {
                productlog::write ("Not moving user folder " + oldFolder.getFullPathName() + " into "
                                       + newFolder.getFullPathName(),
                                   productlog::warn);
            }
            else
            {
                mergeUserFiles (oldFolder, newFolder);

                const auto oldRoot = oldFolder.getParentDirectory();
                if (isRootOrHome (oldRoot))
                    tidyFolder (oldFolder);
                else
                    tidyFolder (oldRoot);
            }
        }

        newFolder.createDirectory();
        FamilySettings::setUserFolder (family, newFolder.getFullPathName());
    }
}
