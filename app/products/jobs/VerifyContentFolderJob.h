#pragma once

#include "../ProductManager.h"

#include <ElevatedFileOperations.h>

/** Runs the folder creations that failed without administrator rights in the elevated
    session, then checks every content folder again. Runs on the general pool. */
class ProductManager::VerifyContentFolderJob : public juce::ThreadPoolJob
{
public:
    VerifyContentFolderJob (ProductManager& owner, std::unique_ptr<ElevatedFileOperations> batch);

    JobStatus runJob() override;

private:
    ProductManager* owner;
    std::unique_ptr<ElevatedFileOperations> batch;
};
