#pragma once

#include <juce_core/juce_core.h>

namespace Tazu::CoreFolders
{
/** Where the core services keep their files (see Tazu::KnownFolders for the rules). */
juce::File runtimeFolder();
juce::File userConfigurationFolder();
juce::File commonDocumentsFolder();
} // namespace Tazu::CoreFolders
