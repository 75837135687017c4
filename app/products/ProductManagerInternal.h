#pragma once

#include "ProductManager.h"

// Definitions of ProductManager's private templates, shared by its source files.

template <typename Callback>
void ProductManager::callListeners (Callback&& callback)
{
    if (! checkMessageThread ("callListeners"))
        return; // a listener is called on the message thread or not at all
    listeners.call (std::forward<Callback> (callback));
}

/** Runs the callback on the message thread later, with the manager, unless the manager
    has been destroyed by then. Any thread. */
template <typename Callback>
void ProductManager::post (Callback&& callback)
{
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<ProductManager> (this), call = std::forward<Callback> (callback)]() mutable
        {
            if (auto* manager = weak.get())
                call (*manager);
        });
}
