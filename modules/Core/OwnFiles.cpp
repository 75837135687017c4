#include "OwnFiles.h"

#include "platform/KnownFolders.h"

#include <climits>
#include <cstdlib>

namespace Tazu
{

namespace
{
    /** The path with the links of its longest existing part resolved; the missing rest
        is appended as written. */
    juce::File resolvedPath (const juce::File& file)
    {
        juce::StringArray missing;
        auto existing = file;
        for (;;)
        {
            char buffer[PATH_MAX];
            if (::realpath (existing.getFullPathName().toRawUTF8(), buffer) != nullptr)
            {
                auto path = juce::String::fromUTF8 (buffer);
                for (int i = missing.size(); --i >= 0;)
                    path = juce::File::addTrailingSeparator (path) + missing[i];
                return juce::File (path);
            }
            const auto parent = existing.getParentDirectory();
            if (parent == existing)
                return file;
            missing.add (existing.getFileName());
            existing = parent;
        }
    }

    bool overlaps (const juce::File& a, const juce::File& b)
    {
        return a == b || a.isAChildOf (b) || b.isAChildOf (a);
    }
} // namespace

bool OwnFiles::touches (const juce::File& file)
{
    return touches (file, KnownFolders::applicationDataFolder());
}

bool OwnFiles::touches (const juce::File& file, const juce::File& ownFolder)
{
    if (file == juce::File() || ownFolder == juce::File())
        return false;
    return overlaps (file, ownFolder) || overlaps (resolvedPath (file), resolvedPath (ownFolder));
}

} // namespace Tazu
