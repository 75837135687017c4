#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{
/** Creates the file, which must not exist yet, with access for this user alone (mode 0600;
    on Windows an access list of the user alone), writes the bytes, flushes them to disk
    and closes it. False, with no promise about what was written, when any step fails.
    Any thread. */
bool writeNewPrivateFile (const juce::File& file, const void* data, size_t size);
} // namespace Tazu
