#pragma once

#include "../ProductManager.h"

/** Verifies one product's installed files and sets its status. A job made with queued
    set owns the verify item that verifyProduct put into the queue and removes it when it
    is destroyed, also when it is removed from its pool before it ran.
    Threads: made on the message thread; runs on the general pool or in line on another
    job's thread; destroyed on the thread that ran or removed it. */
class ProductManager::VerifyJob : public juce::ThreadPoolJob
{
public:
    VerifyJob (ProductManager& owner, int productId, bool deep, bool autoRepair, bool queued);
    ~VerifyJob() override;

    JobStatus runJob() override;

    int getProductId() const { return productId; }

private:
    ProductManager* owner;
    int productId;
    bool deep;
    bool autoRepair;
    bool queued;
    juce::WeakReference<ProductManager> weakOwner;
};
