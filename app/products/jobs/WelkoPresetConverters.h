#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** Older Welko effect presets into one folder per effect, with the extension ".wkfxp".
    Only folders and names change; every file keeps its bytes. A preset whose new name is
    taken (an earlier file of the folder, or one already there) goes to a numbered
    sibling ("Bright (2).wkfxp"), so none replaces another. Any thread; file system only. */
namespace welkopresets
{
/** File-name prefix (with its trailing blank, case-sensitive) -> effect folder. */
using PrefixMap = std::map<juce::String, juce::String>;

/** The 31 prefixes of the ".wfx" and ".insert" presets. */
PrefixMap makeFxPrefixEffects();

/** The 48 extensions that name an effect, in the order they are tested. */
const juce::StringArray& legacyFxExtensions();

/** Where one file of a scanned folder goes: the effect folder (relative to the scanned
    folder, sub-path included) and the new file name; both empty when it stays. */
struct Placement
{
    juce::String folder;
    juce::String name;
};

Placement placeFxPreset (const PrefixMap& prefixes, const juce::StringArray& extensions, const juce::String& fileName, const juce::String& subPath);
Placement placeTrancegatePreset (const juce::String& fileName, const juce::String& subPath);

/** The passes over the files directly in a folder (hidden ones included). A missing
    folder has nothing to move. False when a preset that should move could not. */
bool moveFxPresetsIntoEffectFolders (const PrefixMap& prefixes,
                                     const juce::StringArray& extensions,
                                     const juce::File& folder,
                                     const juce::String& subPath);
bool moveTrancegatePresetsIntoFolder (const juce::File& folder, const juce::String& subPath);
} // namespace welkopresets
