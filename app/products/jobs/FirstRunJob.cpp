/*
 * Verifies, one after another, the products of one family whose status is update, while a helper
 * thread broadcasts their average progress. The ids are gathered by a call posted to the manager,
 * then each verification runs inline on this job's thread. Start, status and end messages are sent
 * only when a product matched. The family is marked as deep verified unless the job was asked to
 * stop.
 */
#include "FirstRunJob.h"

#include "../ProductLog.h"
#include "../ProductManagerInternal.h"
#include "VerifyJob.h"

namespace
{
constexpr int statusIntervalMs = 250;
constexpr int collectPollMs = 20;
} // namespace

/** Posts the job's progress every 250 ms until stopped. */
class ProductManager::FirstRunJob::StatusThread : public juce::Thread
{
public:
    explicit StatusThread (FirstRunJob& jobIn) : juce::Thread ("FirstRunStatus"), job (jobIn) {}
    // Waits without a time limit, because run uses the job by reference.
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
    // A plain mean, whatever the products' sizes: 1.0 and 0.5 give 0.75.
    double sum = 0.0;
    for (auto& [id, value] : progress)
    {
        value = owner->getProgress (id).actionProgress.load();
        sum += value;
    }
    return sum / (double) juce::jmax ((size_t) 1, progress.size());
}

std::optional<juce::Array<int>> ProductManager::FirstRunJob::collectProducts()
{
    // The table is read on the message thread: a scan queued while a catalogue is being
    // entered must not read it while it grows.
    struct Collected
    {
        juce::WaitableEvent done;
        juce::Array<int> ids;
    };
    // Shared with the posted call, which may still run after this job has stopped waiting and
    // returned.
    auto collected = std::make_shared<Collected>();

    owner->post ([collected, family = family] (ProductManager& m)
                 {
                     for (const auto id : m.productIds)
                     {
                         const auto* product = m.findProduct (id);
                         if (product != nullptr && product->info.familyKey().equalsIgnoreCase (family)
                             && product->status.load() == product::Instance::update)
                             collected->ids.addIfNotAlreadyThere (id);
                     }
                     collected->done.signal(); });

    // Short waits let a stop request be noticed within about 20 ms. No value means stopped; an
    // empty list means nothing to verify.
    while (! collected->done.wait (collectPollMs))
        if (shouldExit())
            return std::nullopt;
    return collected->ids;
}

juce::ThreadPoolJob::JobStatus ProductManager::FirstRunJob::runJob()
{
    const auto collected = collectProducts();
    if (! collected.has_value())
        return jobHasFinished;

    const auto& ids = *collected;
    // The keys go in before the status thread starts, which then changes only the values, so the
    // map's shape stays fixed.
    for (const auto id : ids)
        progress[id] = 0.0;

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

    // Also reached with an empty list, so a family with nothing to verify is marked too.
    if (! shouldExit())
        owner->setDeepVerified (family);

    return jobHasFinished;
}
