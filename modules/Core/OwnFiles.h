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
        every link of its existing part resolved. The older data folder inside the maker's
        shared folder, which a start may adopt, and the record of its adoption count too. */
    static bool touches (const juce::File& file);

    /** The same against a given folder (for tests and for other private folders). */
    static bool touches (const juce::File& file, const juce::File& ownFolder);

    /** The data folder an older version kept inside the maker's shared folder; empty
        where that is the application data folder itself. */
    static juce::File olderDataFolder();

    /** Whether a start may adopt the older data folder as the application data folder: it
        was not adopted before (no record beside the application data folder) and holds what
        an older version always wrote there, its settings file, as a plain file. */
    static bool mayAdoptOlderDataFolder (const juce::File& older);

    /** Records, beside the application data folder, that an older data folder was adopted:
        no later start adopts one again, also once the data folder was removed. */
    static bool noteOlderDataFolderAdopted();

    /** Where that record is kept. */
    static juce::File adoptionRecord();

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
        std::optional<juce::File> ownFolder, olderFolder, record;
        Batch* previous = nullptr;

        friend struct OwnFiles;
        JUCE_DECLARE_NON_COPYABLE (Batch)
    };

private:
    static juce::File resolvedFolder (const juce::File& folder);
    static juce::File resolvedFile (const juce::File& file);
};

} // namespace Tazu
