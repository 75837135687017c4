/*
 * Moves the start of the updates from the pool thread to the message thread; the job does not wait
 * for them.
 */
#include "TriggerAutoUpdatesJob.h"

#include "../ProductManagerInternal.h"

ProductManager::TriggerAutoUpdatesJob::TriggerAutoUpdatesJob (ProductManager& ownerIn)
    : juce::ThreadPoolJob ("TriggerAutoUpdatesJob"), owner (&ownerIn), weakOwner (&ownerIn)
{
}

juce::ThreadPoolJob::JobStatus ProductManager::TriggerAutoUpdatesJob::runJob()
{
    juce::MessageManager::callAsync (
        [weak = weakOwner]
        {
            // Empty when the manager was deleted before the message arrived.
            if (auto* manager = weak.get())
                manager->runAutoUpdates();
        });
    return jobHasFinished;
}
