/*
 * Checks, creates and moves the folders that hold product content. Work is first tried with the
 * user's own rights; folders that are missing or not writable go into an ElevatedFileOperations
 * batch, run at once by runElevated or handed to a pool job by verifyContentFolders. Write access
 * is answered through WriteAccessCache, so code that changes folders or their rights must update
 * or forget the cache before it asks hasWriteAccess again.
 */
#include "ProductManager.h"

#include "ContentDrives.h"
#include "ProductLog.h"
#include "ProductManagerInternal.h"
#include "WriteAccessCache.h"
#include "jobs/MoveContentFolderJob.h"
#include "jobs/VerifyContentFolderJob.h"

#include <ElevatedFileOperations.h>
#include <ElevatedSession.h>
#include <SystemProbes.h>

namespace
{
// An empty or relative path gives an empty File, which is not a directory, so callers treat it as
// a missing folder instead of resolving it against the working directory.
juce::File asFolder (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace

namespace
{
juce::CriticalSection probeLock;
std::function<bool (const juce::File&)> testProbe;

bool probeOne (const juce::File& folder)
{
    // Copied under the lock and run outside it, since a probe may have to wait for the disk.
    std::function<bool (const juce::File&)> probe;
    {
        const juce::ScopedLock sl (probeLock);
        probe = testProbe;
    }
    return probe ? probe (folder) : canWriteToFolder (folder);
}

bool probeWithSubFolders (const juce::File& folder)
{
    if (! probeOne (folder))
        return false;

    // A missing sub-folder would be made in the folder just probed: nothing is made to test it.
    for (const auto& name : WriteAccessCache::subFolderNames())
    {
        const auto sub = folder.getChildFile (name);
        // An existing sub-folder must be writable itself, a missing one passes, and a plain file
        // of that name fails because the folder could not be made there.
        if (sub.isDirectory() ? ! probeOne (sub) : sub.exists())
            return false;
    }
    return true;
}
} // namespace

bool ProductManager::hasWriteAccess (const juce::File& folder)
{
    return WriteAccessCache::check (folder, probeWithSubFolders);
}

void ProductManager::forgetWriteAccess()
{
    WriteAccessCache::forget();
}

void ProductManager::setWriteProbeForTesting (std::function<bool (const juce::File&)> probe)
{
    {
        const juce::ScopedLock sl (probeLock);
        testProbe = std::move (probe);
    }
    // Forgotten after the new probe is in place; the other way round, a check in between could
    // store an answer of the old probe.
    WriteAccessCache::forget();
}

void ProductManager::setElevatedRunnerForTesting (ElevatedRunner runner)
{
    elevatedRunner = std::move (runner);
}

// Gives no result: callers look at the folders again to learn whether the batch worked.
void ProductManager::runElevated (ElevatedFileOperations& batch)
{
    if (elevatedRunner)
        elevatedRunner (batch);
    else
        batch.execute (getElevatedSession());
    WriteAccessCache::forget(); // the batch made folders or changed their rights
}

// True when no folder needed elevation, or when every placeholder folder is writable after the
// batch. Otherwise the first folder that fails is reported and the result is false.
bool ProductManager::createContentFolders()
{
    ElevatedFileOperations batch;
    bool needsElevation = false;
    const auto drives = host.contentDrives();

    for (const auto& family : families)
    {
        if (! hasContentFolder (family))
            continue;

        const auto folder = asFolder (getFamilyFolder (family));
        // Folders off the mounted drives are passed over without asking for admin rights. This
        // also drops the empty File of an unusable path.
        if (! ContentDrives::isOnDrive (folder, drives))
            continue;

        // A folder made here and now needs no write probe: a first start makes them all.
        const bool existed = folder.exists();
        // createDirectory also succeeds for a directory that was there before, hence the earlier
        // look: only a folder really made here may be remembered as writable without a probe.
        if (! existed && folder.createDirectory().wasOk() && folder.isDirectory())
            WriteAccessCache::rememberMadeFolder (folder);
        if (! folder.isDirectory() || ! hasWriteAccess (folder))
        {
            productlog::write ("Requesting admin access to create " + folder.getFullPathName(), productlog::warn);
            batch.addCreateFolder (folder.getFullPathName());
            needsElevation = true;
        }
    }

    if (! needsElevation)
        return true;

    // All families share one batch, so the elevated step runs at most once per call.
    runElevated (batch);
    callListeners ([] (Listener& l)
                   { l.foldersChanged(); });

    for (const auto& [placeholder, path] : placeholders)
    {
        const auto folder = asFolder (path);
        if (! folder.isDirectory())
        {
            sendError ("Library folder not found: \n" + folder.getFullPathName());
            return false;
        }
        if (! hasWriteAccess (folder))
        {
            sendError ("No write access to library folder: \n" + folder.getFullPathName());
            return false;
        }
    }
    return true;
}

void ProductManager::moveContentFolder (const juce::String& family, const juce::File& newFolder)
{
    checkMessageThread ("moveContentFolder");
    if (hasWriteAccess (newFolder))
    {
        // The true makes the pool delete the job when it has finished.
        generalPool.addJob (new MoveContentFolderJob (*this, family, newFolder.getFullPathName()), true);
        return;
    }

    productlog::write ("Requesting admin access to move content", productlog::warn);
    ElevatedFileOperations batch;
    batch.addCreateFolder (newFolder.getFullPathName());
    runElevated (batch);
    callListeners ([] (Listener& l)
                   { l.foldersChanged(); });

    // The disk decides here, not the batch: the move starts only if the folder now exists and can
    // be written.
    if (! newFolder.isDirectory())
        sendError ("Library folder not found: \n" + newFolder.getFullPathName());
    else if (hasWriteAccess (newFolder))
        generalPool.addJob (new MoveContentFolderJob (*this, family, newFolder.getFullPathName()), true);
    else
        sendError ("No write access to library folder: \n" + newFolder.getFullPathName());
}

// A family without content needs no folder and counts as available; one whose placeholder is not
// registered does not.
bool ProductManager::isContentFolderAvailable (const juce::String& family) const
{
    if (! hasContentFolder (family))
        return true;

    // Keys are in lower case between dollar signs: the family "Strings" is looked up as
    // "$strings$".
    const auto found = placeholders.find ("$" + family.toLowerCase() + "$");
    if (found == placeholders.end())
        return false;

    const auto folder = asFolder (found->second);
    return folder.isDirectory() && hasWriteAccess (folder);
}

bool ProductManager::isOnMountedDrive (const juce::File& file) const
{
    return ContentDrives::isOnDrive (file, host.contentDrives());
}

// Compares paths with the drive roots only, so a folder that does not exist yet still passes when
// its drive is mounted. All families that fail are collected, not just the first.
FolderCheckResult ProductManager::checkContentDrives() const
{
    FolderCheckResult result;
    const auto drives = host.contentDrives();
    for (const auto& family : families)
        if (hasContentFolder (family) && ! ContentDrives::isOnDrive (getLibraryFolder (family), drives))
            result.families.add (family);

    result.ok = result.families.isEmpty();
    return result;
}

// False means that a repair job was queued, not that the repair failed; its outcome is not known
// on return.
bool ProductManager::verifyContentFolders()
{
    // On the heap because the job takes the batch over and may run after this method has returned.
    auto batch = std::make_unique<ElevatedFileOperations>();
    bool added = false;

    for (const auto& [placeholder, path] : placeholders)
    {
        const auto folder = asFolder (path);
        // The result can be ignored: the test below covers both a failed creation and a folder
        // that was there already.
        folder.createDirectory();
        // The run's remembered probe: a folder that was made, removed or changed is probed again.
        if (! folder.isDirectory() || ! hasWriteAccess (folder))
        {
            batch->addCreateFolder (folder.getFullPathName());
            productlog::write ("Content folder " + folder.getFullPathName() + " missing", productlog::error);
            added = true;
        }
    }

    if (added)
        generalPool.addJob (new VerifyContentFolderJob (*this, std::move (batch)), true);
    return ! added;
}

juce::int64 ProductManager::getFolderSize (const juce::File& folder)
{
    if (! folder.isDirectory())
        return 0;

    juce::int64 total = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
        if (! entry.getFile().isSymbolicLink())
            total += entry.getFileSize();
    return total;
}

// Counts files in all sub-folders but not the folders themselves. Unlike in getFolderSize, a link
// to a file is counted.
juce::int64 ProductManager::getFileCount (const juce::File& folder)
{
    if (! folder.isDirectory())
        return 0;

    juce::int64 count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
    {
        juce::ignoreUnused (entry);
        ++count;
    }
    return count;
}
