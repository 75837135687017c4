/*
 * Names, recognises and clears the temporary files that downloads write beside their targets.
 * Building a name and taking it apart again are separate steps here, so both must keep to the same
 * pattern. Cleanup goes folder by folder, maps each candidate back to a target's name and deletes
 * it only once its name, type and age have passed.
 */
#include "DownloadTemporaries.h"

#include "../FileTimes.h"
#include "../ProductLog.h"

#include <platform/FileAttributes.h>

#include <map>
#include <set>

namespace downloadtemps
{

// Target kick.wav with number 7 gives .kick.wav.7.tazu-part in the same folder.
juce::File forTarget (const juce::File& target, juce::uint32 number)
{
    return target.getSiblingFile ("." + target.getFileName() + "." + juce::String (number) + suffix);
}

bool isTemporaryOf (const juce::File& file, const juce::File& target)
{
    if (file.getParentDirectory() != target.getParentDirectory())
        return false;
    const auto prefix = "." + target.getFileName() + ".";
    const auto name = file.getFileName();
    if (! name.startsWith (prefix) || ! name.endsWith (suffix))
        return false;
    // Prefix and suffix may share a dot: .kick.wav.tazu-part passes both tests above, but the
    // range is then empty and the name is refused.
    const auto number = name.substring (prefix.length(), name.length() - juce::String (suffix).length());
    return number.isNotEmpty() && number.containsOnly ("0123456789");
}

int removeStale (const std::vector<juce::File>& targets, juce::int64 minAgeMs)
{
    // One look per folder, whatever the number of files listed in it.
    std::map<juce::String, std::vector<juce::File>> byFolder;
    for (const auto& target : targets)
        if (target != juce::File())
            byFolder[target.getParentDirectory().getFullPathName()].push_back (target);

    const auto now = juce::Time::currentTimeMillis();
    int removed = 0;
    for (const auto& [folderPath, folderTargets] : byFolder)
    {
        const juce::File folder (folderPath);
        if (! folder.isDirectory())
            continue;

        std::set<juce::String> names;
        for (const auto& t : folderTargets)
            names.insert (t.getFileName());

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, juce::String ("*") + suffix, juce::File::findFiles))
        {
            const auto file = entry.getFile();
            const auto name = file.getFileName();
            if (! name.startsWithChar ('.'))
                continue;

            // The target's name is everything up to the number before the suffix.
            const auto stem = name.substring (1, name.length() - juce::String (suffix).length());
            // For .kick.wav.7.tazu-part the stem is kick.wav.7; cutting at its last dot leaves
            // kick.wav, so dots in the target's own name do no harm.
            const auto target = folder.getChildFile (stem.upToLastOccurrenceOf (".", false, false));
            if (names.count (target.getFileName()) == 0 || ! isTemporaryOf (file, target))
                continue;

            if (const auto own = Tazu::readFileAttributes (file, false); ! own.has_value() || ! own->isFile)
                continue;
            // When an age is asked for, a file whose times cannot be read is kept.
            if (minAgeMs > 0)
                if (auto a = FileTimes::read (file); ! a.has_value() || now - a->modifiedMs < minAgeMs)
                    continue;

            if (file.deleteFile())
                ++removed;
        }
    }

    if (removed > 0)
        productlog::write ("Removed " + juce::String (removed) + " temporary files of an ended download", productlog::info);
    return removed;
}

} // namespace downloadtemps
