#pragma once

// Stand-in for the progress formatter until its own header lands; the sidebar includes
// it only while views/progress/ProgressFormatter.h does not exist.

#include <ProductManager.h>

#include <functional>
#include <map>

class ProgressFormatter
{
public:
    explicit ProgressFormatter (ProductManager& manager) : productManager (manager) {}

    ProductManager& productManager;
    double smoothedRemaining = 0.0;
    juce::String downloadedText, totalText, percentText, remainingText, speedText;
    double progress = 0.0;
    int lastQueueSize = 0;
    std::map<void*, std::function<void()>> listeners;
};
