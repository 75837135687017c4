// Operations of the start-up flow that the product operations fill in. Each has its
// final interface; until its work lands it does nothing.

#include "ProductManager.h"

void ProductManager::addAutoDownload (juce::String name, juce::String url)
{
    deferredAutoDownloads.emplace_back (name, url);
    runAutoDownload (std::move (name), std::move (url));
}

void ProductManager::runAutoDownload (juce::String, juce::String) {}
void ProductManager::deleteFiles (juce::StringArray) {}
void ProductManager::checkDeepVerified() {}
void ProductManager::runAutoUpdates() {}
