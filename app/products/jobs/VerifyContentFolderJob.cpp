#include "VerifyContentFolderJob.h"

#include "../ProductLog.h"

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

    for (const auto& [placeholder, path] : owner->placeholders)
    {
        const auto folder = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
        if (! folder.isDirectory() || ! hasWriteAccess (folder))
        {
            owner->sendActionMessage ("verifycontent:fail: " + path);
            return jobHasFinished;
        }
    }

    owner->sendActionMessage ("verifycontent:ok");
    return jobHasFinished;
}
