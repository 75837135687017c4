#pragma once

#include "../ProductManager.h"

#include <optional>
#include <unordered_map>

/** Deep-verifies, once per family, the family's products that stand in status update,
    then marks the family deep-verified. While it verifies, a status thread of its own
    posts "firstrun:status:" every 250 ms; the thread ends before the job does.
    ProductManager::queueFirstRun makes at most one per family at a time; the job leaves
    that set and ends its pending start-up task when it is destroyed (also unrun).
    Threads: made on the message thread, runs on the general pool. */
class ProductManager::FirstRunJob : public juce::ThreadPoolJob
{
public:
    FirstRunJob (ProductManager& owner, juce::String family, PendingTask task);
    ~FirstRunJob() override;

    JobStatus runJob() override;

private:
    class StatusThread;

    /** The ids of the family's products in status update, in catalogue order, read on
        the message thread; empty when the job was stopped while it waited. */
    std::optional<juce::Array<int>> collectProducts();

    /** The mean actionProgress of the products being verified. */
    double currentProgress();

    ProductManager* owner;
    juce::String family;
    std::unordered_map<int, double> progress; // product id -> progress; written by the status thread once it runs
    PendingTask task;
};
