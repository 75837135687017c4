#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <unordered_map>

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

    /** juce::File::isAChildOf by the paths' text alone (both are JUCE's normalised full
        paths, compared as the platform compares file names), without the walk up the
        parents. */
    static bool isInside (const juce::File& file, const juce::File& folder);

    /** While one lives on a thread, the checks on that thread resolve each folder once
        (a file that is no link is judged by its folder's resolved path plus its name), so
        that checking the many files of one list costs one look at each file. Make one
        around one batch of checks, not longer: links made meanwhile in folders already
        resolved are not seen. */
    class Batch
    {
    public:
        Batch();
        ~Batch();

    private:
        std::unordered_map<juce::String, juce::File> folders; // folder -> its resolved path
        std::optional<juce::File> ownFolder;
        Batch* previous = nullptr;

        friend struct OwnFiles;
        JUCE_DECLARE_NON_COPYABLE (Batch)
    };

private:
    static juce::File resolvedFolder (const juce::File& folder);
    static juce::File resolvedFile (const juce::File& file);
};

} // namespace Tazu
