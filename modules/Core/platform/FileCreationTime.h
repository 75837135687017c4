#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** When the file was created, in nanoseconds since 1970: its birth time where the file
    system records one, else its status-change time; 0 when it cannot be examined. */
juce::int64 getFileCreationTimeNs (const juce::File& file);

/** The same in milliseconds. */
juce::Time getFileCreationTime (const juce::File& file);

} // namespace Tazu
