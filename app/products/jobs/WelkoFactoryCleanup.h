#pragma once

#include <juce_core/juce_core.h>

/** Tidies the Welko factory content below a "Presets" folder argument (the Welko content
    folder + "/Presets/"): gathers the listed factory presets into "Factory Presets",
    removes category folders left empty, renames volume folders and presets with old
    category prefixes, deletes retired skin archives and previews duplicated in a
    ".previews" folder. A preset whose new name is taken is never moved over it: an
    identical copy goes, a differing one stays where it is. Folders linked in from
    elsewhere (categories, preset banks, NKS banks) are not followed. Does nothing unless the
    argument is an absolute path whose parent (the content folder) is an existing folder
    other than a file-system root. Reports nothing; every run repeats all steps. Runs on
    the general pool; file system only. */
void cleanupWelkoFactoryContent (const juce::String& folder);

/** The same with the factory-preset list and skin names given (tests use small ones). */
void cleanupWelkoFactoryContent (const juce::String& folder, const juce::StringArray& factoryPresets, const juce::StringArray& skinNames);

/** Deletes skins folder + skin name + ".zip" when it is a file. */
void deleteSkinArchive (const juce::File& skinsFolder, const juce::String& skinName);

namespace welkocleanup
{
/** The relative factory-preset paths (category folder + "/" + prefix + blank + name; a
    trailing "*" marks a name that also occurs in another category). Built once. */
const juce::StringArray& welkoFactoryPresets();

/** The retired skins whose archives are deleted. */
const juce::StringArray& retiredSkinNames();

/** The content folder of a clean-up argument, or an empty juce::File when it is not an
    existing absolute folder that may be tidied. */
juce::File contentFolderOf (const juce::String& folder);

/** A sub-folder name with its volume suffix renamed (" Vol.1" dropped, "Vol.2" -> "2",
    "Vol.3" -> "3", any case). */
juce::String renamedVolumeFolder (const juce::String& name);

/** A preset file name (with extension) with its category prefix brought up to date;
    a name that would lose its ".fxp" extension stays as it is. */
juce::String renamedPresetFile (const juce::String& name);
} // namespace welkocleanup
