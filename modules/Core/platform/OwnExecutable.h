#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{
/** Lets this user alone run and change the file (mode 0700; on Windows an access list of
    the user alone). False when that cannot be set. Any thread. */
bool makeOwnExecutable (const juce::File& file);
} // namespace Tazu
