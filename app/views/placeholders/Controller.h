#pragma once

#include "products/ProductManager.h"

class MainComponent;

/** Stand-in until the controller lands: holds its two references. */
class Controller
{
public:
    Controller (MainComponent& mainIn, ProductManager& managerIn) : main (mainIn), manager (managerIn) {}

private:
    MainComponent& main;
    ProductManager& manager;
    JUCE_DECLARE_NON_COPYABLE (Controller)
};
