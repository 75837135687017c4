#pragma once

#include "products/ProductManager.h"

#include <JsonFile.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ProgressFormatter;

/** Stand-in until the sidebar lands: after each products change it selects the first
    family, as the real one selects the stored family. */
class GUI_Sidebar : public juce::Component, public ProductManager::Listener, private juce::AsyncUpdater
{
public:
    GUI_Sidebar (Tazu::JsonFile&, ProductManager& managerIn, ProgressFormatter&, std::function<void (int)> onViewSelectedIn)
        : manager (managerIn), onViewSelected (std::move (onViewSelectedIn))
    {
        setTitle ("sidebar");
        setDescription ("sidebar");
        setFocusContainerType (FocusContainerType::focusContainer);
        manager.addListener (this);
    }
    ~GUI_Sidebar() override { manager.removeListener (this); }

    void productsChanged() override { triggerAsyncUpdate(); }

    void select (int index)
    {
        if (onViewSelected)
            onViewSelected (index);
    }

private:
    void handleAsyncUpdate() override { select (0); }

    ProductManager& manager;
    std::function<void (int)> onViewSelected;
};
