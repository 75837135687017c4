#include "UpdateFileListJob.h"

ProductManager::UpdateFileListJob::UpdateFileListJob (ProductManager& ownerIn, int id, juce::File list)
    : juce::ThreadPoolJob ("UpdateFileListJob"), owner (&ownerIn), productId (id), cachedList (std::move (list))
{
}

juce::ThreadPoolJob::JobStatus ProductManager::UpdateFileListJob::runJob()
{
    if (owner->hasProduct (productId))
        owner->parseFileList (productId, cachedList.loadFileAsString());
    return jobHasFinished;
}
