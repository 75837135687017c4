#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** The program's own files: the application data folder (settings, state, account files,
    caches, log, crash dumps) and everything in it. Names that come from outside must never
    reach them; the caches are written there only under names the program makes itself.
    Any thread. */
struct OwnFiles
{
    /** True when the file is the application data folder, lies inside it, or holds it (as
        one of its parent folders does), judged by the path as written and by the path with
        every link of its existing part resolved. */
    static bool touches (const juce::File& file);

    /** The same against a given folder (for tests and for other private folders). */
    static bool touches (const juce::File& file, const juce::File& ownFolder);
};

} // namespace Tazu
