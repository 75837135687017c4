#include "MoveContentFolderJob.h"

#include "../ProductLog.h"
#include "../ProductManagerInternal.h"
#include "ContentFileMoves.h"

namespace
{
/** Deletes from the old folder what arrived in the new one: a file only when its
    counterpart there holds as many bytes, a link only when the new folder has it, a
    folder once it is empty. What appeared in the old folder during the move stays. */
bool removeArrived (const juce::File& source, const juce::File& destination)
{
    if (source.isSymbolicLink())
        return (destination.isSymbolicLink() || destination.exists()) && source.deleteFile();

    if (! source.isDirectory())
    {
        if (destination.existsAsFile() && destination.getSize() == source.getSize())
            return source.deleteFile();
        productlog::write ("Kept in the old content folder: " + source.getFullPathName(), productlog::warn);
        return false;
    }

    bool all = true;
    for (const auto& child : source.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        all = removeArrived (child, destination.getChildFile (child.getFileName())) && all;
    return source.deleteFile() && all; // only an empty folder goes
}
} // namespace

class ProductManager::MoveContentFolderJob::ProgressThread : public juce::Thread
{
public:
    explicit ProgressThread (MoveContentFolderJob& jobIn) : juce::Thread ("ProgressThread"), job (jobIn) {}
    ~ProgressThread() override { stopThread (10000); }

    void run() override
    {
        float lastSent = 0.0f;
        while (! threadShouldExit())
        {
            const auto progress = progressOf (getFileCount (job.target), job.total);
            if (progress > lastSent + 0.005f)
            {
                job.owner->sendTaskState (Task::moveContentFolder, State::progress, progress);
                lastSent = progress;
            }
            wait (100);
        }
    }

private:
    MoveContentFolderJob& job;
};

float ProductManager::MoveContentFolderJob::progressOf (juce::int64 count, juce::int64 total)
{
    if (count == total)
        return 1.0f;
    return juce::jlimit (0.0f, 0.99f, total > 0 ? (float) ((double) count / (double) total) : 0.99f);
}

ProductManager::MoveContentFolderJob::MoveContentFolderJob (ProductManager& ownerIn, juce::String familyIn, juce::String targetFolder)
    : juce::ThreadPoolJob ("MoveContentFolderJob"),
      owner (&ownerIn),
      family (std::move (familyIn)),
      target (juce::File::isAbsolutePath (targetFolder) ? juce::File (targetFolder) : juce::File())
{
    owner->stopAll();
}

juce::ThreadPoolJob::JobStatus ProductManager::MoveContentFolderJob::runJob()
{
    const auto source = owner->getLibraryFolderOf (family);
    total = getFileCount (source);

    owner->sendTaskState (Task::moveContentFolder, State::started, 0.0f);

    // Moving a folder into itself (or over its own parent) would copy it into itself and
    // then delete it; a missing source would have nothing to move and its empty path
    // would stand for the working folder.
    juce::String refusal;
    if (source == juce::File() || ! source.isDirectory())
        refusal = "there is no content folder to move";
    else if (target == juce::File())
        refusal = "the new folder is not a full path";
    else if (target == source || target.isAChildOf (source) || source.isAChildOf (target)
             || contentfiles::isSameFile (target, source)
             || contentfiles::resolved (target).isAChildOf (contentfiles::resolved (source))
             || contentfiles::resolved (source).isAChildOf (contentfiles::resolved (target)))
        refusal = "the new folder " + target.getFullPathName() + " lies inside the old one or holds it";
    else if (const auto conflict = firstConflict (source); conflict.isNotEmpty())
        refusal = "the new folder already holds a different " + conflict;

    if (refusal.isNotEmpty())
    {
        productlog::write ("Not moving content folder " + source.getFullPathName() + ": " + refusal, productlog::error);
        finish (true);
        return jobHasFinished;
    }

    bool failed = ! target.createDirectory().wasOk();
    {
        ProgressThread progress (*this);
        progress.startThread (juce::Thread::Priority::low);

        if (! failed)
        {
            for (const auto& child : source.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            {
                const auto destination = target.getChildFile (child.getFileName());
                if (! moveChild (child, destination))
                {
                    productlog::write ("Failed to copy " + child.getFullPathName() + " to " + destination.getFullPathName(), productlog::error);
                    failed = true;
                }
                if (shouldExit())
                {
                    failed = true;
                    break;
                }
            }
        }

        progress.stopThread (10000);
    }

    // The old folder goes only when every child arrived, and then only what arrived.
    if (! failed)
        removeArrived (source, target);

    finish (failed);
    return jobHasFinished;
}

bool ProductManager::MoveContentFolderJob::moveChild (const juce::File& child, const juce::File& destination)
{
    if (! child.isSymbolicLink() && contentfiles::renameToFreePath (child, destination))
        return true;
    if (copyTree (child, destination))
        return true;
    // An entry that went while the folder moved (another program's temporary file, a
    // write probe) has nothing left to move; it fails no move.
    return ! shouldExit() && ! child.exists() && ! child.isSymbolicLink();
}

// Nothing already in the new folder is replaced: a folder of the same name is merged
// into, a file of the same name must hold the same bytes (the old copy then simply goes
// with the old folder), anything else fails the move.
bool ProductManager::MoveContentFolderJob::copyTree (const juce::File& source, const juce::File& destination)
{
    if (shouldExit())
        return false;

    if (source.isSymbolicLink())
        return ! destination.exists() && ! destination.isSymbolicLink()
               && juce::File::createSymbolicLink (destination, source.getNativeLinkedTarget(), false);

    if (! source.isDirectory())
        return destination.exists() ? contentfiles::haveSameContent (source, destination)
                                    : contentfiles::copyToFreePath (source, destination);

    if (destination.exists() && ! destination.isDirectory())
        return false;
    if (! destination.createDirectory().wasOk())
        return false;

    for (const auto& child : source.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        if (! moveChild (child, destination.getChildFile (child.getFileName())))
            return false;
    return true;
}

juce::String ProductManager::MoveContentFolderJob::firstConflict (const juce::File& source) const
{
    if (! target.isDirectory())
        return {};

    for (const auto& file : source.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
    {
        const auto destination = target.getChildFile (file.getRelativePathFrom (source));
        if ((destination.exists() || destination.isSymbolicLink()) && ! contentfiles::haveSameContent (file, destination))
            return destination.getFullPathName();
    }
    return {};
}

void ProductManager::MoveContentFolderJob::finish (bool failed)
{
    owner->post ([failed, familyKey = family, folder = target] (ProductManager& manager)
                 {
                     if (failed)
                         manager.sendError ("Failed to move content folder");
                     else
                         manager.setLibraryFolder (familyKey, folder, true);
                     manager.sendTaskState (Task::moveContentFolder, State::finished, 0.0f); });
}
