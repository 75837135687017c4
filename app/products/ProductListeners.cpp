/*
 * Delivers the manager's events to its listeners on the message thread. A send function called
 * there runs the listeners at once; called elsewhere, it hands the event over and returns. Most
 * events are posted as a repeat of the same call, while progress goes through ProgressNotifier,
 * which gathers product ids so that a burst from pool threads becomes one callback per product.
 */
#include "ProductManager.h"

#include "ProductManagerInternal.h"
#include "ProgressNotifier.h"

void ProductManager::addListener (Listener* listener)
{
    checkMessageThread ("addListener");
    listeners.add (listener);
}

void ProductManager::removeListener (Listener* listener)
{
    checkMessageThread ("removeListener");
    listeners.remove (listener);
}

void ProductManager::sendStateUpdate (int productId)
{
    if (isMessageThread())
        callListeners ([productId] (Listener& l)
                       { l.productStateChanged (productId); });
    else
        post ([productId] (ProductManager& m)
              { m.sendStateUpdate (productId); });
}

void ProductManager::sendFileListUpdated (int productId)
{
    if (isMessageThread())
        callListeners ([productId] (Listener& l)
                       { l.fileListChanged (productId); });
    else
        post ([productId] (ProductManager& m)
              { m.sendFileListUpdated (productId); });
}

void ProductManager::sendQueueSizeChange (int size)
{
    if (isMessageThread())
        callListeners ([size] (Listener& l)
                       { l.queueSizeChanged (size); });
    else
        post ([size] (ProductManager& m)
              { m.sendQueueSizeChange (size); });
}

void ProductManager::sendError (const juce::String& message)
{
    // The direct call may borrow the text, while the posted one needs its own copy because the
    // caller's may be gone by then.
    if (isMessageThread())
        callListeners ([&message] (Listener& l)
                       { l.errorReported (message); });
    else
        post ([text = message] (ProductManager& m)
              { m.sendError (text); });
}

void ProductManager::sendTaskState (Task task, State state, float progressValue)
{
    if (isMessageThread())
        callListeners ([=] (Listener& l)
                       { l.taskStateChanged (task, state, progressValue); });
    else
        post ([=] (ProductManager& m)
              { m.sendTaskState (task, state, progressValue); });
}

void ProductManager::sendProgressUpdate (int productId)
{
    if (isMessageThread())
        callListeners ([productId] (Listener& l)
                       { l.progressChanged (productId); });
    else
        progressNotifier->add (productId);
}

bool ProductManager::notifyProgress (int productId, std::atomic<double>& stored, double p)
{
    auto& block = getProgress (productId);
    const auto old = stored.load();
    const auto now = juce::Time::currentTimeMillis();

    // A refused value is not stored, so small steps add up until they reach progressStep.
    // Completion ignores step and interval but goes out once: from 0.4 to 1.0 reports, a second
    // 1.0 does not. The interval is kept per product, whichever of its values is passed.
    const bool report = p >= 1.0 ? old < 1.0 : (p - old >= progressStep && now - block.lastNotifyMs.load() >= progressIntervalMs);
    if (! report)
        return false;

    block.lastNotifyMs = now;
    // Stored before sending, so a listener called from here reads the new value.
    stored = p;
    sendProgressUpdate (productId);
    return true;
}

void ProductManager::ProgressNotifier::add (int productId)
{
    {
        const juce::ScopedLock sl (lock);
        pendingIds.insert (productId);
    }
    triggerAsyncUpdate();
}

void ProductManager::ProgressNotifier::handleAsyncUpdate()
{
    // Taking the set in a swap lets the listeners run without the lock; ids added meanwhile wait
    // for the next update.
    std::set<int> ids;
    {
        const juce::ScopedLock sl (lock);
        std::swap (ids, pendingIds);
    }
    for (const auto id : ids)
        if (owner.hasProduct (id)) // the table may have been reloaded meanwhile
            owner.callListeners ([id] (Listener& l)
                                 { l.progressChanged (id); });
}
