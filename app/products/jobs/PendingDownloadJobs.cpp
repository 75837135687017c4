// Jobs that the download queue starts but that other product operations fill in. Each
// has its final interface; until its work lands it ends at once without touching anything.

#include "UpdateDorvoJob.h"

ProductManager::UpdateDorvoJob::UpdateDorvoJob (ProductManager& ownerIn)
    : juce::ThreadPoolJob ("UpdateDorvoJob"), owner (&ownerIn)
{
}

juce::ThreadPoolJob::JobStatus ProductManager::UpdateDorvoJob::runJob()
{
    return jobHasFinished;
}

