#pragma once

#include <juce_core/juce_core.h>

/** The system folders the product layer works in. Any thread. */
namespace ProductFolders
{
/** The application data folder (common application data + "Tazu/dorvo"). */
juce::File applicationData();

/** "$app$": the maker's folder in common application data. */
juce::File makerApplicationData();

/** "$tmp$": the private temporary folder. */
juce::File temporary();

/** The maker's folder in the common documents folder ("Tazu"). */
juce::File makerDocuments();
} // namespace ProductFolders
