// Operations of the start-up flow that the product operations fill in. Each has its
// final interface; until its work lands it does nothing.

#include "ProductManager.h"
#include "WelkoMigrations.h"

void ProductManager::addAutoDownload (juce::String name, juce::String url)
{
    deferredAutoDownloads.emplace_back (name, url);
    runAutoDownload (std::move (name), std::move (url));
}

void ProductManager::runAutoDownload (juce::String, juce::String) {}
void ProductManager::deleteFiles (juce::StringArray) {}
void ProductManager::checkDeepVerified() {}
void ProductManager::runAutoUpdates() {}

void moveWelkoUserContent (const product::Info&, const juce::String&) {}
void mergeWelkoUserContent (const product::Info&, Tazu::JsonFile&) {}
void renameWelkoFxPresets (const product::Info&, Tazu::JsonFile&) {}
void renameWelkoTrancegatePresets (const product::Info&, Tazu::JsonFile&) {}
void migrateUserContent (const juce::String&, const juce::String&, const PlaceholderMap&) {}
