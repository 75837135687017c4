#include "VerifyJob.h"

ProductManager::VerifyJob::VerifyJob (ProductManager& ownerIn, int id, bool deepIn, bool autoRepairIn, bool queuedIn)
    : juce::ThreadPoolJob ("VerifyJob"),
      owner (&ownerIn),
      productId (id),
      deep (deepIn),
      autoRepair (autoRepairIn),
      queued (queuedIn),
      weakOwner (&ownerIn)
{
}

ProductManager::VerifyJob::~VerifyJob()
{
    if (! queued)
        return;
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm == nullptr || mm->hasStopMessageBeenSent())
        return;

    juce::MessageManager::callAsync (
        [weak = weakOwner, id = productId]
        {
            auto* manager = weak.get();
            if (manager == nullptr || ! manager->hasProduct (id))
                return;

            const juce::ScopedLock lock (manager->queueLock);
            for (int i = 0; i < manager->queue.size(); ++i)
            {
                const auto& item = manager->queue.getReference (i);
                if (item.kind == 1 && item.product->info.id == id)
                {
                    manager->queue.remove (i);
                    break;
                }
            }

            auto& product = manager->getProduct (id);
            const auto action = product.action.load();
            if (action == product::Instance::queued || action == product::Instance::verifying)
                product.action = product::Instance::none;

            manager->sendQueueSizeChange (manager->queue.size());
            manager->sendStateUpdate (id);
        });
}
