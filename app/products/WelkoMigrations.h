#pragma once

#include "Placeholders.h"
#include "ProductInfo.h"

namespace Tazu
{
class JsonFile;
}

/** The Welko content migrations that the catalogue flow runs (message thread). */
void moveWelkoUserContent (const product::Info& product, const juce::String& userFolderRoot);
void mergeWelkoUserContent (const product::Info& product, Tazu::JsonFile& appSettings);
void renameWelkoFxPresets (const product::Info& product, Tazu::JsonFile& appSettings);
void renameWelkoTrancegatePresets (const product::Info& product, Tazu::JsonFile& appSettings);

/** Applies one rename-list entry (old path, new path). */
void migrateUserContent (const juce::String& oldPath, const juce::String& newPath, const PlaceholderMap& placeholders);
