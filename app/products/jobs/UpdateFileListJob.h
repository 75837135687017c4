#pragma once

#include "../ProductManager.h"

/** Re-reads a product's cached file list on the general pool and installs it, unless a
    download of the product has been queued meanwhile.
    Threads: made on the message thread, runs on the general pool. */
class ProductManager::UpdateFileListJob : public juce::ThreadPoolJob
{
public:
    UpdateFileListJob (ProductManager& owner, int productId, juce::File cachedList);

    JobStatus runJob() override;

private:
    ProductManager* owner;
    int productId;
    juce::File cachedList;
};
