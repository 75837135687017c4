#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** The lock file of a named cross-process object: in the runtime folder, the name with
    every character outside [A-Za-z0-9._-] replaced by "_", plus ".lock". */
juce::File lockFileFor (const juce::String& name);

/** Opens (creating) a lock file for flock, closed on exec so that child processes do
    not inherit the lock; -1 on failure. */
int openLockFile (const juce::File& file);

} // namespace Tazu
