#pragma once

#include "../ProductManager.h"

/** Deep-verifies, once per family, the family's products that stand in status update,
    then marks the family deep-verified. Threads: made on the message thread, runs on the
    general pool. */
class ProductManager::FirstRunJob : public juce::ThreadPoolJob
{
public:
    FirstRunJob (ProductManager& owner, juce::String family);

    JobStatus runJob() override;

private:
    ProductManager* owner;
    juce::String family;
};
