#pragma once

#include "products/ProductManager.h"

/** Stand-in until the progress formatter lands: holds its product manager. */
class ProgressFormatter : public ProductManager::Listener
{
public:
    explicit ProgressFormatter (ProductManager& managerIn) : manager (managerIn) { manager.addListener (this); }
    ~ProgressFormatter() override { manager.removeListener (this); }

private:
    ProductManager& manager;
    JUCE_DECLARE_NON_COPYABLE (ProgressFormatter)
};
