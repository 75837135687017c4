/*
 * Tidies a preset library in place, with cleanupWelkoFactoryContent as the driver: it checks the
 * argument through contentFolderOf, then runs the steps one after the other. The steps hand each
 * other nothing but the state of the disk, as each lists its folders afresh and works on what the
 * step before it left. Gathering therefore matches the preset list against names as they stood
 * before this run's renames, and preset files are renamed inside folders that already carry their
 * new names. The renaming rules in welkocleanup work on strings alone, without touching a file.
 */
#include "WelkoFactoryCleanup.h"

#include "ContentFileMoves.h"

#include <map>

namespace welkocleanup
{
// For "/Music/Welko/Presets/" the result is "/Music/Welko". The argument itself need not exist,
// only its parent.
juce::File contentFolderOf (const juce::String& folder)
{
    if (! juce::File::isAbsolutePath (folder))
        return {};

    // The parent of a root is the root itself, which is how the second test recognises one.
    const auto content = juce::File (folder).getParentDirectory();
    if (! content.isDirectory() || content.getParentDirectory() == content)
        return {};
    return content;
}

// "Leads Vol.1" becomes "Leads", as its blank goes too, while "Leads Vol.2" keeps the blank and
// becomes "Leads 2". A folder called just " Vol.1" gives an empty name, which renameVolumeFolders
// skips.
juce::String renamedVolumeFolder (const juce::String& name)
{
    return name.replace (" Vol.1", "", true).replace ("Vol.2", "2", true).replace ("Vol.3", "3", true);
}

// Applies the rules in a fixed order, each on the result of the one before: capitals, "XP" names,
// three-letter prefixes, the prefix table, then the brackets around a tempo. The prefix table has
// to follow the first three, since they can produce the prefix it looks up.
juce::String renamedPresetFile (const juce::String& original)
{
    // No new prefix is itself a key, so a name that has been renamed once comes through a second
    // run unchanged.
    static const std::map<juce::String, juce::String> prefixRenames { { "FL", "WW" }, { "DS", "DL" }, { "BS", "BA" }, { "BT", "AR" }, { "CB", "BL" }, { "DK", "DR" }, { "KB", "SY" }, { "VC", "VO" }, { "WB", "BA" } };

    auto name = original.substring (0, 2).toUpperCase() + original.substring (2);

    // "XP Dream FL Wide Sky.fxp" splits into Dream, FL, Wide, Sky.fxp and becomes "FL [Dream] Wide
    // Sky.fxp", which the table then turns into "WW [Dream] Wide Sky.fxp". With fewer than three
    // words the extension no longer ends the name, so the check at the end returns the original.
    if (name.startsWith ("XP"))
    {
        juce::StringArray words;
        words.addTokens (name.substring (3), " ", {}); // every blank splits, so two give an empty word
        juce::StringArray rest;
        for (int i = 2; i < words.size(); ++i)
            rest.add (words[i]);
        name = words[1].toUpperCase() + " [" + words[0] + "] " + rest.joinIntoString (" ");
    }

    // Cutting at 3 keeps the blank: "SYN Brass.fxp" becomes "SY Brass.fxp".
    if (name.startsWithIgnoreCase ("SYN "))
        name = "SY" + name.substring (3);
    else if (name.startsWithIgnoreCase ("DRM "))
        name = "DR" + name.substring (3);

    const auto found = prefixRenames.find (name.substring (0, 2).toUpperCase());
    if (found != prefixRenames.end())
        name = found->second + name.substring (2);

    // "AR Run (128BPM).fxp" becomes "AR Run 128BPM.fxp". The pattern guarantees both brackets, so
    // neither index can be -1.
    if (name.matchesWildcard ("*(*BPM)*", false))
    {
        const auto close = name.lastIndexOfChar (')');
        name = name.substring (0, close) + name.substring (close + 1);
        const auto open = name.lastIndexOfChar ('(');
        name = name.substring (0, open) + name.substring (open + 1);
    }

    // A rename must leave a preset the plug-in still finds.
    if (! name.endsWithIgnoreCase (".fxp") || name.length() <= 4)
        return original;
    return name;
}
} // namespace welkocleanup

void deleteSkinArchive (const juce::File& skinsFolder, const juce::String& skinName)
{
    const auto archive = skinsFolder.getChildFile (skinName + ".zip");
    if (archive.existsAsFile())
        archive.deleteFile();
}

namespace
{
// Moves each listed preset out of its category folder into "Factory Presets". Listed files that
// are absent are passed over, which lets the step be repeated.
void gatherFactoryPresets (const juce::File& presets, const juce::StringArray& factoryPresets)
{
    juce::StringArray skipped, touched;

    for (const auto& entry : factoryPresets)
    {
        const auto category = entry.upToFirstOccurrenceOf ("/", false, false);
        if (skipped.contains (category))
            continue;
        // A category linked in from elsewhere is not ours to empty.
        if (! presets.getChildFile (category).exists() || presets.getChildFile (category).isSymbolicLink())
        {
            skipped.add (category);
            continue;
        }
        touched.addIfNotAlreadyThere (category);

        auto sourceName = entry;
        auto targetName = entry;
        // A starred name occurs in two categories that end up in one folder. "Arps/AR Copper
        // Steps" goes to "AR Copper Steps.fxp" and "Plucks/AR Copper Steps*" to "AR Copper Steps
        // SL.fxp", so the two do not compete for one name.
        if (entry.containsChar ('*'))
        {
            sourceName = entry.dropLastCharacters (1);
            targetName = sourceName + " SL";
        }
        targetName = "Factory Presets/" + targetName.fromFirstOccurrenceOf ("/", false, false);

        const auto source = presets.getChildFile (sourceName + ".fxp");
        if (source.existsAsFile())
            contentfiles::moveOrDropDuplicate (source, presets.getChildFile (targetName + ".fxp"));
    }

    // Waits until the whole list is done, because a category can still hold presets of later
    // entries. The delete is not recursive, so a folder with anything left in it stays.
    for (const auto& category : touched)
    {
        const auto folder = presets.getChildFile (category);
        if (folder.isDirectory())
            folder.deleteFile(); // only an empty folder goes
    }
}

void renameVolumeFolders (const juce::File& presets)
{
    for (const auto& folder : contentfiles::listChildren (presets, juce::File::findDirectories, false))
    {
        const auto name = folder.getFileName();
        const auto newName = welkocleanup::renamedVolumeFolder (name);
        if (newName.isEmpty() || newName.equalsIgnoreCase (name))
            continue;

        // An empty folder that already has the new name is removed first, so that it does not
        // block the rename.
        const auto target = folder.getSiblingFile (newName);
        if (target.isDirectory() && contentfiles::listChildren (target, juce::File::findFilesAndDirectories, true).isEmpty())
            target.deleteFile();
        contentfiles::moveToFreePath (folder, target);
    }
}

void renamePresetFiles (const juce::File& presets)
{
    for (const auto& folder : contentfiles::listChildren (presets, juce::File::findDirectories, false))
    {
        if (folder.isSymbolicLink())
            continue; // linked in from elsewhere: not factory content
        for (const auto& file : contentfiles::listChildren (folder, juce::File::findFiles, false))
        {
            if (! file.getFileName().matchesWildcard ("*.fxp", true))
                continue;

            // Names that differ only in case, such as "ar Run.fxp" and "AR Run.fxp", are left
            // alone. Where the file system ignores case they are one file, and a duplicate check
            // would compare it with itself.
            const auto target = folder.getChildFile (welkocleanup::renamedPresetFile (file.getFileName()));
            if (! contentfiles::samePathIgnoringCase (target, file))
                contentfiles::moveOrDropDuplicate (file, target);
        }
    }
}

// A sample "Lead.ogg" in a bank counts as a duplicate when the bank's ".previews" holds
// "Lead.nksf.ogg".
void deleteDuplicatePreviews (const juce::File& nks)
{
    for (const auto& folder : contentfiles::listChildren (nks, juce::File::findDirectories, true))
    {
        const auto previews = folder.getChildFile (".previews");
        if (! previews.exists() || folder.isSymbolicLink())
            continue;

        for (const auto& file : contentfiles::listChildren (folder, juce::File::findFiles, true))
        {
            if (! file.getFileName().matchesWildcard ("*.ogg", true))
                continue;
            const auto preview = previews.getChildFile (file.getFileNameWithoutExtension() + ".nksf.ogg");
            // An empty preview does not count, or the only playable copy would be deleted for it.
            if (preview.existsAsFile() && preview.getSize() > 0)
                file.deleteFile();
        }
    }
}
} // namespace

void cleanupWelkoFactoryContent (const juce::String& folder, const juce::StringArray& factoryPresets, const juce::StringArray& skinNames)
{
    const auto content = welkocleanup::contentFolderOf (folder);
    if (content == juce::File())
        return;

    // The argument is the "Presets" folder itself, while skins and NKS banks are looked up beside
    // it in the content folder.
    const juce::File presets (folder);
    presets.getChildFile ("Factory Presets").createDirectory();

    gatherFactoryPresets (presets, factoryPresets);
    renameVolumeFolders (presets);
    renamePresetFiles (presets);

    const auto skins = content.getChildFile ("Skins");
    for (const auto& name : skinNames)
        deleteSkinArchive (skins, name);

    deleteDuplicatePreviews (content.getChildFile ("NKS"));
}

void cleanupWelkoFactoryContent (const juce::String& folder)
{
    cleanupWelkoFactoryContent (folder, welkocleanup::welkoFactoryPresets(), welkocleanup::retiredSkinNames());
}
