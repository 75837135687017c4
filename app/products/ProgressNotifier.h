#pragma once

#include "ProductManager.h"

#include <set>

/** Collects the ids whose progress changed on pool threads and reports each once, in
    ascending order, in one asynchronous update on the message thread.
    Threads: add from any thread; handleAsyncUpdate on the message thread. */
class ProductManager::ProgressNotifier : private juce::AsyncUpdater
{
public:
    explicit ProgressNotifier (ProductManager& ownerIn) : owner (ownerIn) {}
    ~ProgressNotifier() override { cancelPendingUpdate(); }

    void add (int productId);

private:
    void handleAsyncUpdate() override;

    ProductManager& owner;
    juce::CriticalSection lock;
    std::set<int> pendingIds;
};
