#pragma once

#include "../ProductManager.h"

/** Runs a downloaded installer of a product. Threads: made on the download thread,
    runs on the installer pool. */
class ProductManager::StartInstallerJob : public juce::ThreadPoolJob
{
public:
    StartInstallerJob (ProductManager& owner, int productId, juce::String installerPath);

    JobStatus runJob() override;

private:
    ProductManager* owner;
    int productId;
    juce::String installerPath;
};
