#include "UpdateFileListJob.h"

#include <Utf8Text.h>

ProductManager::UpdateFileListJob::UpdateFileListJob (ProductManager& ownerIn, int id, juce::File list)
    : juce::ThreadPoolJob ("UpdateFileListJob"), owner (&ownerIn), productId (id), cachedList (std::move (list))
{
}

juce::ThreadPoolJob::JobStatus ProductManager::UpdateFileListJob::runJob()
{
    if (! owner->hasProduct (productId))
        return jobHasFinished;

    const auto text = Tazu::Utf8Text::loadFile (cachedList);

    // A download queued since this job was queued reads its own fresh list: replacing it
    // now would part the list its transfers fill from the one its checks look at.
    const juce::ScopedLock lock (owner->queueLock);
    if (owner->findQueueItem (productId, QueueItem::download) >= 0)
        return jobHasFinished;

    owner->parseFileList (productId, text);
    return jobHasFinished;
}
