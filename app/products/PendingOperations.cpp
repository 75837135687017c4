// Operations of the start-up flow that the product operations fill in. Each has its
// final interface; until its work lands it does nothing.

#include "ProductManager.h"
#include "WelkoMigrations.h"

void moveWelkoUserContent (const product::Info&, const juce::String&) {}
void mergeWelkoUserContent (const product::Info&, Tazu::JsonFile&) {}
void renameWelkoFxPresets (const product::Info&, Tazu::JsonFile&) {}
void renameWelkoTrancegatePresets (const product::Info&, Tazu::JsonFile&) {}
void migrateUserContent (const juce::String&, const juce::String&, const PlaceholderMap&) {}
