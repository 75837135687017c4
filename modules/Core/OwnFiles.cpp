#include "OwnFiles.h"

#include "platform/KnownFolders.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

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

    thread_local OwnFiles::Batch* currentBatch = nullptr;

    bool overlaps (const juce::File& a, const juce::File& b)
    {
        return a == b || a.isAChildOf (b) || b.isAChildOf (a);
    }
} // namespace

OwnFiles::Batch::Batch() : previous (currentBatch)
{
    currentBatch = this;
}

OwnFiles::Batch::~Batch()
{
    currentBatch = previous;
}

juce::File OwnFiles::resolvedFolder (const juce::File& folder)
{
    if (currentBatch == nullptr)
        return resolvedPath (folder);
    const auto& key = folder.getFullPathName();
    if (const auto found = currentBatch->folders.find (key); found != currentBatch->folders.end())
        return found->second;
    const auto resolved = resolvedPath (folder);
    currentBatch->folders.emplace (key, resolved);
    return resolved;
}

juce::File OwnFiles::resolvedFile (const juce::File& file)
{
    if (currentBatch == nullptr)
        return resolvedPath (file);
    struct stat info
    {
    };
    const auto parent = file.getParentDirectory();
    if (parent == file || (::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode)))
        return resolvedPath (file);
    return juce::File (juce::File::addTrailingSeparator (resolvedFolder (parent).getFullPathName()) + file.getFileName());
}

bool OwnFiles::touches (const juce::File& file)
{
    if (currentBatch != nullptr)
    {
        if (! currentBatch->ownFolder.has_value())
            currentBatch->ownFolder = KnownFolders::applicationDataFolder();
        return touches (file, *currentBatch->ownFolder);
    }
    return touches (file, KnownFolders::applicationDataFolder());
}

bool OwnFiles::touches (const juce::File& file, const juce::File& ownFolder)
{
    if (file == juce::File() || ownFolder == juce::File())
        return false;
    return overlaps (file, ownFolder) || overlaps (resolvedFile (file), resolvedFolder (ownFolder));
}

} // namespace Tazu
