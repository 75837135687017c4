/*
 * Sorts old preset files into one folder per effect by looking at their names alone. The two
 * public passes differ only in their placement rule, placeFxPreset or placeTrancegatePreset, which
 * movePresetsOf applies to each file it lists. An empty placement leaves the file where it is;
 * otherwise the file is moved, and placeForTakenName finds another spot if the name is in use.
 * Neither rule accepts ".wkfxp", so moved presets are ignored from then on and a pass can be
 * repeated after a failure.
 */
#include "WelkoPresetConverters.h"

#include "../ProductLog.h"
#include "ContentFileMoves.h"

namespace welkopresets
{
// The blank is part of the key because the lookup is exact: "AP Warm.wfx" yields "AP " and goes to
// analog_phaser_a, "AP2 Warm.wfx" yields "AP2 " and goes to analog_phaser_b.
PrefixMap makeFxPrefixEffects()
{
    return { { "CH ", "chorus" },
             { "FL ", "flanger" },
             { "PH ", "phaser" },
             { "EN ", "ensemble" },
             { "DG ", "degrader" },
             { "DS ", "distortion" },
             { "AP ", "analog_phaser_a" },
             { "ST ", "stereo_widener" },
             { "RM ", "ringmod" },
             { "GA ", "gate" },
             { "CO ", "compressor" },
             { "TB ", "talkbox" },
             { "LM ", "limiter" },
             { "OD ", "overdrive" },
             { "NS ", "noise" },
             { "RZ ", "razor" },
             { "MA ", "magnetic" },
             { "WM ", "wide_mono" },
             { "FZ ", "fuzzer" },
             { "TU ", "tube" },
             { "WW ", "wah_wah" },
             { "RT ", "rotary" },
             { "ACH ", "analog_chorus" },
             { "AE1 ", "analog_ensemble_a" },
             { "AE2 ", "analog_ensemble_b" },
             { "AFL ", "analog_flanger" },
             { "AP2 ", "analog_phaser_b" },
             { "ACO ", "analog_compressor" },
             { "TOL ", "gain" },
             { "PUN ", "puncher" },
             { "ANA ", "analyzer" } };
}

// Entries need their leading dot, as they are compared with what getFileExtension returns. The
// text after the dot names the effect folder.
const juce::StringArray& legacyFxExtensions()
{
    static const juce::StringArray extensions {
        ".chorus", ".flanger", ".phaser", ".ensemble", ".degrader", ".distortion", ".analog_phaser a", ".stereo_widener", ".ring_mod", ".gate", ".compressor", ".talkbox", ".limiter", ".overdrive", ".noise", ".razor", ".magnetic", ".wide_mono", ".fuzzer", ".tube", ".wah_wah", ".rotary", ".analog_chorus", ".analog_ensemble_a", ".analog_ensemble_b", ".analog_flanger", ".analog_phaser_b", ".analog_compressor", ".gain", ".puncher", ".analyzer", ".eq", ".trancegate", ".filter", ".delay", ".reverb", ".impulse", ".glitch", ".otter", ".boost", ".follower", ".ducker", ".vinylizer", ".bucket_delay", ".vowel_filter", ".particle", ".hex_eq", ".shape"
    };
    return extensions;
}

namespace
{
    // Works on a bare file name. The ordinary File constructor expects an absolute path, so the
    // unchecked one is used; nothing is read from disk.
    juce::String baseName (const juce::String& fileName)
    {
        return juce::File::createFileWithoutCheckingPath (fileName).getFileNameWithoutExtension();
    }

    juce::String extensionOf (const juce::String& fileName)
    {
        return juce::File::createFileWithoutCheckingPath (fileName).getFileExtension();
    }

    // Applies to presets recognised by a legacy extension or ".wtp". The match is exact, so
    // "default" stays as it is.
    juce::String withoutDefault (const juce::String& name)
    {
        return name == "Default" ? juce::String ("0Default") : name;
    }

    /** Where a preset goes when its new name is taken; empty when it cannot move. */
    juce::File placeForTakenName (const juce::File& target, const Placement& inOverflow, const std::optional<Overflow>& overflow)
    {
        if (! overflow.has_value())
            return contentfiles::numberedSibling (target);

        // An overflow whose folder is unset or missing gives an empty result, which makes
        // movePreset leave the file in place and report a failure.
        if (overflow->userFolder == juce::File() || ! overflow->userFolder.isDirectory())
            return {};

        // The overflow has its own placement because its sub-path differs: "chorus" below the
        // content folder corresponds to "FX Presets/chorus" below the user's "User presets".
        const auto folder = overflow->userFolder.getChildFile (overflow->scanned).getChildFile (inOverflow.folder);
        folder.createDirectory();
        return contentfiles::numberedSibling (folder.getChildFile (inOverflow.name));
    }

    /** Moves one preset to its place; false when it could not be moved. */
    bool movePreset (const juce::File& file, const juce::File& target, const juce::File& ifTaken)
    {
        productlog::write (file.getFullPathName() + " >> " + target.getFullPathName(), productlog::info);

        auto destination = target;
        // Checked again right before the move, so an existing file is never the destination.
        // ifTaken is empty when there is nowhere else to go.
        if (target.exists() || contentfiles::samePathIgnoringCase (target, file))
        {
            destination = ifTaken;
            if (destination == juce::File())
            {
                productlog::write ("Preset name taken and no user folder for it, left in place: " + file.getFullPathName(),
                                   productlog::warn);
                return false;
            }
            productlog::write ("Preset name taken, kept as " + destination.getFullPathName(), productlog::info);
        }

        if (! contentfiles::moveToFreePath (file, destination))
        {
            productlog::write ("Could not move preset " + file.getFullPathName(), productlog::error);
            return false;
        }
        return true;
    }

    // Shared loop of both passes. The rule is a parameter because it may be asked twice per file:
    // for the scanned folder, and with the overflow's sub-path when the name is taken.
    template <typename Place>
    bool movePresetsOf (const juce::File& folder, const juce::String& subPath, const std::optional<Overflow>& overflow, Place&& place)
    {
        bool allMoved = true;
        for (const auto& file : contentfiles::listChildren (folder, juce::File::findFiles, true))
        {
            const auto placement = place (file.getFileName(), subPath);
            // A file the rule does not recognise is not a failure and does not affect the result.
            if (placement.name.isEmpty())
                continue;

            const auto target = folder.getChildFile (placement.folder).getChildFile (placement.name);
            target.getParentDirectory().createDirectory();
            // Asked anew for each file, as an earlier one may just have taken the name: "CH
            // Bright.wfx" and "Bright.chorus" both lead to "chorus/Bright.wkfxp".
            const auto ifTaken = target.exists()
                                     ? placeForTakenName (target, place (file.getFileName(), overflow.has_value() ? overflow->subPath : subPath), overflow)
                                     : juce::File();
            // movePreset stands first so that one failure does not keep the remaining files from
            // being moved.
            allMoved = movePreset (file, target, ifTaken) && allMoved;
        }
        return allMoved;
    }
} // namespace

// Knows two naming schemes. In ".wfx" and ".insert" files the effect is a prefix of the name; in
// the others the extension itself tells it.
Placement placeFxPreset (const PrefixMap& prefixes, const juce::StringArray& extensions, const juce::String& fileName, const juce::String& subPath)
{
    const auto extension = extensionOf (fileName);

    if (extension.equalsIgnoreCase (".wfx") || extension.equalsIgnoreCase (".insert"))
    {
        // The prefix reaches up to and including the first blank. Without a blank the whole file
        // name is looked up, finds no key, and the file stays.
        const auto blank = fileName.indexOfChar (' ');
        const auto prefix = blank < 0 ? fileName : fileName.substring (0, blank + 1);
        const auto found = prefixes.find (prefix);
        if (found == prefixes.end())
            return {};

        // The name ends at its first inner dot: "CH Bright.v2.wfx" gives "Bright.v2", then
        // "Bright", and goes to "chorus/Bright.wkfxp". "CH .wfx" leaves nothing and stays.
        auto name = baseName (fileName).substring (prefix.length());
        if (name.containsChar ('.'))
            name = name.upToFirstOccurrenceOf (".", false, false);
        if (name.isEmpty())
            return {}; // nothing would be left of the name
        return { subPath + found->second, name + ".wkfxp" };
    }

    for (const auto& legacy : extensions)
    {
        if (extension.equalsIgnoreCase (legacy))
        {
            const auto name = baseName (fileName);
            if (name.isEmpty())
                return {};
            // "Warm.flanger" goes to "flanger/Warm.wkfxp". Inner dots survive here:
            // "Big.v2.flanger" becomes "Big.v2.wkfxp".
            return { subPath + extension.substring (1), withoutDefault (name) + ".wkfxp" };
        }
    }
    return {};
}

// With the sub-path "FX Presets/", "Warm.wtp" goes to "FX Presets/trancegate/Warm.wkfxp". Files
// ending in ".trancegate" are sent to the same folder by placeFxPreset, so the two migrations can
// meet on a name; movePresetsOf settles that.
Placement placeTrancegatePreset (const juce::String& fileName, const juce::String& subPath)
{
    if (! extensionOf (fileName).equalsIgnoreCase (".wtp"))
        return {};
    const auto name = baseName (fileName);
    if (name.isEmpty())
        return {};
    return { subPath + "trancegate", withoutDefault (name) + ".wkfxp" };
}

bool moveFxPresetsIntoEffectFolders (const PrefixMap& prefixes,
                                     const juce::StringArray& extensions,
                                     const juce::File& folder,
                                     const juce::String& subPath,
                                     const std::optional<Overflow>& overflow)
{
    return movePresetsOf (folder, subPath, overflow, [&] (const juce::String& name, const juce::String& path)
                          { return placeFxPreset (prefixes, extensions, name, path); });
}

bool moveTrancegatePresetsIntoFolder (const juce::File& folder, const juce::String& subPath, const std::optional<Overflow>& overflow)
{
    return movePresetsOf (folder, subPath, overflow, [] (const juce::String& name, const juce::String& path)
                          { return placeTrancegatePreset (name, path); });
}
} // namespace welkopresets
