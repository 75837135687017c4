#pragma once

#include "../ProductManager.h"

/** Starts the automatic updates on the message thread once the general pool reaches it
    (behind the first-run verifications queued before it).
    Threads: made on the message thread, runs on the general pool. */
class ProductManager::TriggerAutoUpdatesJob : public juce::ThreadPoolJob
{
public:
    explicit TriggerAutoUpdatesJob (ProductManager& owner);

    JobStatus runJob() override;

private:
    ProductManager* owner;
    juce::WeakReference<ProductManager> weakOwner;
};
