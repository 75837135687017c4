#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

/** Older Welko effect presets into one folder per effect, with the extension ".wkfxp".
    Only folders and names change; every file keeps its bytes. A preset whose new name is
    taken (by an earlier file of the folder, or one already there) never replaces it: it
    goes to a numbered name ("Bright (2).wkfxp") in the user folder's effect folder, or
    beside the taken name when the pass has no user folder to send it to. Any thread;
    file system only. */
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

/** Where presets whose new name is taken go: the user folder (which must exist), the
    folder below it that takes effect folders ("User presets") and their sub-path
    ("FX Presets/"). Without a user folder they stay beside the taken name. */
struct Overflow
{
    juce::File userFolder;
    juce::String scanned;
    juce::String subPath;
};

/** The passes over the files directly in a folder (hidden ones included). A missing
    folder has nothing to move. False when a preset that should move could not (it then
    stays where it was). */
bool moveFxPresetsIntoEffectFolders (const PrefixMap& prefixes,
                                     const juce::StringArray& extensions,
                                     const juce::File& folder,
                                     const juce::String& subPath,
                                     const std::optional<Overflow>& overflow = {});
bool moveTrancegatePresetsIntoFolder (const juce::File& folder, const juce::String& subPath, const std::optional<Overflow>& overflow = {});
} // namespace welkopresets
