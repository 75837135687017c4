#include "FirstRunJob.h"

#include "../ProductLog.h"
#include "VerifyJob.h"

namespace
{
constexpr int statusIntervalMs = 250;
} // namespace

/** Posts the job's progress every 250 ms until stopped. */
class ProductManager::FirstRunJob::StatusThread : public juce::Thread
{
public:
    explicit StatusThread (FirstRunJob& jobIn) : juce::Thread ("FirstRunStatus"), job (jobIn) {}
    ~StatusThread() override { stopThread (-1); }

    void run() override
    {
        while (! threadShouldExit())
        {
            job.owner->sendActionMessage ("firstrun:status:" + juce::String (job.currentProgress()));
            wait (statusIntervalMs);
        }
    }

private:
    FirstRunJob& job;
};

ProductManager::FirstRunJob::FirstRunJob (ProductManager& ownerIn, juce::String familyIn, PendingTask taskIn)
    : juce::ThreadPoolJob ("FirstRunJob"), owner (&ownerIn), family (std::move (familyIn)), task (std::move (taskIn))
{
}

ProductManager::FirstRunJob::~FirstRunJob()
{
    // Out of the set first, so that the scan the finished task may start again is allowed.
    owner->firstRunEnded (family);
    task.finish();
}

double ProductManager::FirstRunJob::currentProgress()
{
    double sum = 0.0;
    for (auto& [id, value] : progress)
    {
        value = owner->getProgress (id).actionProgress.load();
        sum += value;
    }
    return sum / (double) juce::jmax ((size_t) 1, progress.size());
}

juce::ThreadPoolJob::JobStatus ProductManager::FirstRunJob::runJob()
{
    juce::Array<int> ids;
    for (const auto id : owner->productIds)
    {
        const auto& product = owner->getProduct (id);
        if (juce::String::fromUTF8 (product.info.family.c_str()).equalsIgnoreCase (family)
            && product.status.load() == product::Instance::update && ! ids.contains (id))
        {
            ids.add (id);
            progress[id] = 0.0;
        }
    }

    if (! ids.isEmpty())
    {
        owner->sendActionMessage ("firstrun:start");
        {
            StatusThread status (*this);
            status.startThread();

            for (const auto id : ids)
            {
                if (shouldExit())
                    break;
                productlog::write ("First run verify of: " + owner->getProduct (id).info.displayName, productlog::info);
                VerifyJob verify (*owner, id, true, false, false);
                verify.runJob();
            }
        } // the status thread ends here
        owner->sendActionMessage ("firstrun:end");
    }

    if (! shouldExit())
        owner->setDeepVerified (family);

    return jobHasFinished;
}
