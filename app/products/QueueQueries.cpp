/*
 * Answers questions about the queue by searching it from the front; findQueueItem takes no lock
 * itself, so its caller must hold queueLock as the others here do.
 */
#include "ProductManager.h"

// A negative kind matches any kind; -1 means no match.
int ProductManager::findQueueItem (int productId, int kind) const
{
    for (int i = 0; i < queue.size(); ++i)
    {
        const auto& item = queue.getReference (i);
        if (item.product->info.id == productId && (kind < 0 || item.kind == kind))
            return i;
    }
    return -1;
}

int ProductManager::getQueueSize() const
{
    const juce::ScopedLock lock (queueLock);
    return queue.size();
}

int ProductManager::getQueuePosition (int productId) const
{
    const juce::ScopedLock lock (queueLock);
    return findQueueItem (productId);
}

bool ProductManager::isQueuedForVerify (int productId) const
{
    const juce::ScopedLock lock (queueLock);
    const auto index = findQueueItem (productId);
    return index >= 0 && queue.getReference (index).kind == QueueItem::verify;
}
