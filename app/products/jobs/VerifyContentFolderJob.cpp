/*
 * Runs the elevated batch on the pool thread, which blocks only this job, and then posts one check
 * of the folders. The check ends in a single action message, either the first folder that fails or
 * an overall success.
 */
#include "VerifyContentFolderJob.h"

#include "../ProductLog.h"
#include "../ProductManagerInternal.h"

ProductManager::VerifyContentFolderJob::VerifyContentFolderJob (ProductManager& ownerIn,
                                                                std::unique_ptr<ElevatedFileOperations> batchIn)
    : juce::ThreadPoolJob ("VerifyContentFolderJob"), owner (&ownerIn), batch (std::move (batchIn))
{
}

juce::ThreadPoolJob::JobStatus ProductManager::VerifyContentFolderJob::runJob()
{
    productlog::write ("Requesting admin access to create content folders", productlog::warn);
    if (batch != nullptr)
        owner->runElevated (*batch);

    // The placeholders belong to the message thread (a folder may be changed while the
    // elevated prompt is open), so the folders are checked there.
    owner->post ([] (ProductManager& manager)
                 {
                     for (const auto& [placeholder, path] : manager.placeholders)
                     {
                         // An empty or relative path becomes an empty File, which is no directory,
                         // so it is reported as a failure.
                         const auto folder = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
                         if (! folder.isDirectory() || ! hasWriteAccess (folder))
                         {
                             // Reports the configured text, not the File, so an unusable path is
                             // still readable in the message.
                             manager.sendActionMessage ("verifycontent:fail: " + path);
                             return;
                         }
                     }
                     manager.sendActionMessage ("verifycontent:ok"); });
    return jobHasFinished;
}
