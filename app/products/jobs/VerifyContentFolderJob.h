#pragma once

#include "../ProductManager.h"

#include <ElevatedFileOperations.h>

/** Runs the folder creations that failed without administrator rights in the elevated
    session, then checks every content folder again. Threads: runs on the general pool;
    the check of the folders, which reads the manager's placeholders, is posted to the
    message thread. */
class ProductManager::VerifyContentFolderJob : public juce::ThreadPoolJob
{
public:
    VerifyContentFolderJob (ProductManager& owner, std::unique_ptr<ElevatedFileOperations> batch);

    JobStatus runJob() override;

private:
    ProductManager* owner;
    std::unique_ptr<ElevatedFileOperations> batch;
};
