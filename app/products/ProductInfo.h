#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace product
{

/** One product as the catalogue describes it. Plain value; copied and moved member-wise.
    A default record has id 0, empty texts, all flags false except hasContent, and a
    transparent colour; the catalogue reader's defaults for absent keys differ (version "0.0.0"). */
struct Info
{
    int id = 0;
    std::string family;
    std::string category;
    std::string familyName;
    juce::String displayName;
    juce::String shortName;
    std::string version;
    std::string minWin;
    bool hasVst2 = false;
    bool hasVst3 = false;
    bool hasAu = false;
    bool hasAax = false;
    bool hasClap = false;
    bool hasContent = true;
    juce::StringArray pluginFiles;
    bool inDevelopment = false;
    bool isFree = false;
    std::string logo;
    juce::Colour primaryColour;
    std::string lastModification;
    std::string paymentDate;
    std::string releaseDate;
    std::string clientLogo;
    std::string clientScreenshot;
    std::string clientDescription;
    std::vector<int> requirements;
    std::vector<int> parents;

    /** The catalogue's family key ("FAMILY") as text, in its own letter case. */
    juce::String familyKey() const { return juce::String::fromUTF8 (family.c_str()); }
};

} // namespace product
