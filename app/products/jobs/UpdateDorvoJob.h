#pragma once

#include "../ProductManager.h"
#include "AutoUpdater.h"

/** Checks for an update of the application ahead of a batch of downloads.
    Threads: made on the message thread, runs on the download pool. */
class ProductManager::UpdateDorvoJob : public juce::ThreadPoolJob
{
public:
    explicit UpdateDorvoJob (ProductManager& owner);

    JobStatus runJob() override;

private:
    ProductManager* owner;
    AutoUpdater updater;
};
