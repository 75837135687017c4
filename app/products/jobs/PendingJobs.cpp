// Job bodies that the product operations fill in. Each has its final interface; until
// its work lands it ends at once without touching anything.

#include "MoveContentFolderJob.h"
#include "VerifyContentFolderJob.h"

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
    return jobHasFinished;
}

ProductManager::VerifyContentFolderJob::VerifyContentFolderJob (ProductManager& ownerIn,
                                                                std::unique_ptr<ElevatedFileOperations> batchIn)
    : juce::ThreadPoolJob ("VerifyContentFolderJob"), owner (&ownerIn), batch (std::move (batchIn))
{
}

juce::ThreadPoolJob::JobStatus ProductManager::VerifyContentFolderJob::runJob()
{
    return jobHasFinished;
}
