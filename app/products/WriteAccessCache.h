#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The content folders' write probes, remembered for the run. A folder is probed again
    only once it or one of its content sub-folders looks different (created, removed,
    replaced, other rights) or after forget(). Any thread; one lock guards the answers,
    and the probe runs outside it. */
namespace WriteAccessCache
{
/** The content sub-folders a library folder may hold. */
const juce::StringArray& subFolderNames();

/** The remembered answer for the folder, else the probe's answer, remembered. */
bool check (const juce::File& folder, const std::function<bool (const juce::File&)>& probe);

/** Remembers a folder this process has just made (and so owns and may write in) as
    writable, without a probe; like any answer it is probed again once the folder changes. */
void rememberMadeFolder (const juce::File& folder);

/** Every answer is probed again: after a failed write or a change made elsewhere. */
void forget();
} // namespace WriteAccessCache
