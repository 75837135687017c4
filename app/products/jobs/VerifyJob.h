#pragma once

#include "../ProductManager.h"

/** Verifies one product's installed files and sets its status. A job made with queued
    set owns the verify item that verifyProduct put into the queue and removes it when it
    has run, or when it is destroyed unrun (removed from its pool). A start-up task it was
    given finishes once the status it found is posted (or when it is destroyed unrun).
    A product whose file list was never loaded gets its cached list first; without one
    its status is left as it is.
    Threads: made on the message thread; runs on the general pool or in line on another
    job's thread; destroyed on the thread that ran or removed it. */
class ProductManager::VerifyJob : public juce::ThreadPoolJob
{
public:
    VerifyJob (ProductManager& owner, int productId, bool deep, bool autoRepair, bool queued, std::shared_ptr<PendingTask> startUpTask = {});
    ~VerifyJob() override;

    JobStatus runJob() override;

    int getProductId() const { return productId; }

private:
    /** This job, or the pool job that runs it in line, should exit. */
    bool shouldStop() const;
    bool ensureFileList (const product::Instance& product);
    void postQueueCleanup();

    ProductManager* owner;
    int productId;
    bool deep;
    bool autoRepair;
    bool queued;
    std::shared_ptr<PendingTask> startUpTask;
    juce::WeakReference<ProductManager> weakOwner;
};
