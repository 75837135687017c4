// The Welko factory content that the clean-up knows by name.

#include "WelkoFactoryCleanup.h"

namespace welkocleanup
{
// Entries carry no extension, as gatherFactoryPresets adds ".fxp". The star must be the last
// character, because exactly one character is cut off there. Each starred entry has an unstarred
// partner of the same name in another category, and a new entry that repeats a name needs the star
// too.
const juce::StringArray& welkoFactoryPresets()
{
    static const char* const table[] = {
        "Arps/AR Copper Steps",
        "Arps/AR Morning Run",
        "Arps/SQ Night Runner",
        "Bass/BA Deep Current",
        "Bass/BA Rubber Floor",
        "Bells/BL Frost Chime",
        "Bells/BL Tin Garden",
        "Chords/CH Velvet Stack",
        "Chords/PD Slow Tide",
        "Drums/DR Dust Kit",
        "Drums/DR Paper Snare",
        "Effects/FX Rising Smoke",
        "Effects/FX Glass Drop*",
        "Keys/KY Attic Piano",
        "Keys/KY Soft Tines",
        "Leads/LD Glass Horizon",
        "Leads/LD Neon Wire",
        "Pads/PD Slow Tide*",
        "Pads/PD Cloud Bank",
        "Plucks/PL Raindrop",
        "Plucks/AR Copper Steps*",
        "Sequences/SQ Night Runner*",
        "Sequences/SQ Gear Train",
        "Strings/ST Quiet Hall",
        "Strings/ST Long Bow",
        "Synths/LD Glass Horizon*",
        "Synths/SY Brass Engine",
        "Textures/FX Glass Drop",
        "Textures/TX Foggy Field",
        "Vocals/VO Choir Of Wires*",
        "Woodwinds/VO Choir Of Wires",
    };
    // The count comes from the table's size, so entries can be added or removed without touching
    // this line.
    static const juce::StringArray presets (table, (int) (sizeof (table) / sizeof (table[0])));
    return presets;
}

const juce::StringArray& retiredSkinNames()
{
    // Names stand without ".zip", which deleteSkinArchive appends: "Ivory [real]" stands for
    // "Ivory [real].zip".
    static const juce::StringArray names { "Graphite [real]", "Ivory [real]", "Midnight [real]", "Ocean [real]", "Rust [real]", "Sand [real]", "Slate [real]" };
    return names;
}
} // namespace welkocleanup
