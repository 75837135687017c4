#include "WelkoPresetConverters.h"

#include "../ProductLog.h"
#include "ContentFileMoves.h"

namespace welkopresets
{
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

const juce::StringArray& legacyFxExtensions()
{
    static const juce::StringArray extensions {
        ".chorus", ".flanger", ".phaser", ".ensemble", ".degrader", ".distortion", ".analog_phaser a", ".stereo_widener", ".ring_mod", ".gate", ".compressor", ".talkbox", ".limiter", ".overdrive", ".noise", ".razor", ".magnetic", ".wide_mono", ".fuzzer", ".tube", ".wah_wah", ".rotary", ".analog_chorus", ".analog_ensemble_a", ".analog_ensemble_b", ".analog_flanger", ".analog_phaser_b", ".analog_compressor", ".gain", ".puncher", ".analyzer", ".eq", ".trancegate", ".filter", ".delay", ".reverb", ".impulse", ".glitch", ".otter", ".boost", ".follower", ".ducker", ".vinylizer", ".bucket_delay", ".vowel_filter", ".particle", ".hex_eq", ".shape"
    };
    return extensions;
}

namespace
{
    juce::String baseName (const juce::String& fileName)
    {
        return juce::File::createFileWithoutCheckingPath (fileName).getFileNameWithoutExtension();
    }

    juce::String extensionOf (const juce::String& fileName)
    {
        return juce::File::createFileWithoutCheckingPath (fileName).getFileExtension();
    }

    juce::String withoutDefault (const juce::String& name)
    {
        return name == "Default" ? juce::String ("0Default") : name;
    }

    /** Moves one preset to its place; false when it could not be moved. */
    bool movePreset (const juce::File& file, const juce::File& folder, const Placement& place)
    {
        const auto targetFolder = folder.getChildFile (place.folder);
        const auto target = targetFolder.getChildFile (place.name);
        productlog::write (file.getFullPathName() + " >> " + target.getFullPathName(), productlog::info);

        targetFolder.createDirectory();
        const auto landed = contentfiles::moveBesideExisting (file, target);
        if (landed == juce::File())
        {
            productlog::write ("Could not move preset " + file.getFullPathName(), productlog::error);
            return false;
        }
        if (landed != target)
            productlog::write ("Preset name taken, kept as " + landed.getFullPathName(), productlog::info);
        return true;
    }

    template <typename Place>
    bool movePresetsOf (const juce::File& folder, Place&& place)
    {
        bool allMoved = true;
        for (const auto& file : contentfiles::listChildren (folder, juce::File::findFiles, true))
        {
            const auto placement = place (file.getFileName());
            if (placement.name.isNotEmpty())
                allMoved = movePreset (file, folder, placement) && allMoved;
        }
        return allMoved;
    }
} // namespace

Placement placeFxPreset (const PrefixMap& prefixes, const juce::StringArray& extensions, const juce::String& fileName, const juce::String& subPath)
{
    const auto extension = extensionOf (fileName);

    if (extension.equalsIgnoreCase (".wfx") || extension.equalsIgnoreCase (".insert"))
    {
        const auto blank = fileName.indexOfChar (' ');
        const auto prefix = blank < 0 ? fileName : fileName.substring (0, blank + 1);
        const auto found = prefixes.find (prefix);
        if (found == prefixes.end())
            return {};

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
            return { subPath + extension.substring (1), withoutDefault (name) + ".wkfxp" };
        }
    }
    return {};
}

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
                                     const juce::String& subPath)
{
    return movePresetsOf (folder, [&] (const juce::String& name)
                          { return placeFxPreset (prefixes, extensions, name, subPath); });
}

bool moveTrancegatePresetsIntoFolder (const juce::File& folder, const juce::String& subPath)
{
    return movePresetsOf (folder, [&] (const juce::String& name)
                          { return placeTrancegatePreset (name, subPath); });
}
} // namespace welkopresets
