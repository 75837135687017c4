#include "ProductManager.h"

int ProductManager::getQueueSize() const
{
    const juce::ScopedLock lock (queueLock);
    return queue.size();
}

int ProductManager::getQueuePosition (int productId) const
{
    const juce::ScopedLock lock (queueLock);
    for (int i = 0; i < queue.size(); ++i)
        if (queue.getReference (i).product->info.id == productId)
            return i;
    return -1;
}

bool ProductManager::isQueuedForVerify (int productId) const
{
    const juce::ScopedLock lock (queueLock);
    for (const auto& item : queue)
        if (item.product->info.id == productId)
            return item.kind == 1;
    return false;
}

void ProductManager::removeQueueItem (int productId)
{
    const juce::ScopedLock lock (queueLock);
    for (int i = 0; i < queue.size(); ++i)
    {
        if (queue.getReference (i).product->info.id == productId)
        {
            queue.remove (i);
            sendQueueSizeChange (queue.size());
            return;
        }
    }
}
