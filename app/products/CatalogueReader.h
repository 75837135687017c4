#pragma once

#include "ProductInfo.h"

#include <map>
#include <utility>
#include <vector>

namespace product
{

/** What the catalogue reader makes of the owned-products reply. */
struct Catalogue
{
    /** Family names (from "familyNames") in "families" order. */
    std::vector<juce::String> families;
    /** Family name -> whether the family has a content folder. */
    std::map<juce::String, bool> familyHasContent;
    std::vector<Info> products;
    /** (name, url) pairs of "auto-downloads". */
    std::vector<std::pair<juce::String, juce::String>> autoDownloads;
    juce::StringArray deleteList;
    /** (old, new) pairs of "rename-list". */
    std::vector<std::pair<juce::String, juce::String>> renameList;
};

/** Reads one product object by the catalogue's rules (a non-object gives all defaults). */
Info readProductInfo (const juce::var& object);

/** True for a name that may become a folder name, settings path, placeholder or
    notification name: not empty, not "." or "..", no "/", "\", ":" or control characters. */
bool isPlainName (const juce::String& name);

} // namespace product

/** Turns a parsed catalogue document into families, products and the service's
    instructions. Pure: touches no state, files or network; logs only rejected families
    and products. A malformed document yields a partial or empty catalogue. */
product::Catalogue parseCatalogue (const juce::var& document);

/** Empty for a document of the catalogue's shape; otherwise what is wrong with it: not
    an object, or root members of the wrong type (which parseCatalogue treats as absent). */
juce::String catalogueShapeProblem (const juce::var& document);
