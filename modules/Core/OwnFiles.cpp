/*
 * Decides whether a path meets the program's own files and whether an older data folder may be
 * adopted. Each check compares two paths as written and, if they do not overlap, again with their
 * links resolved, so an overlap reached through a link is found too. While a Batch lives on the
 * thread, resolved folders and the three own paths come from its cache; otherwise they are worked
 * out for every check. Adoption depends on a record beside the data folder and on the older
 * folder's settings file.
 */
#include "OwnFiles.h"

#include "Utf8Text.h"
#include "platform/FileAccess.h"
#include "platform/KnownFolders.h"

#include <cstring>

namespace Tazu
{

namespace
{
    /** The path with the links of its longest existing part resolved; the missing rest
        is appended as written. */
    juce::File resolvedPath (const juce::File& file)
    {
        // Names are collected from the end of the path upwards, so they are joined again in
        // reverse. For /a/b/x/y where only /a/b exists, this holds y, x, and the result is the
        // real path of /a/b followed by /x/y.
        juce::StringArray missing;
        auto existing = file;
        for (;;)
        {
            if (auto path = FileAccess::realPath (existing); path.isNotEmpty())
            {
                for (int i = missing.size(); --i >= 0;)
                    path = juce::File::addTrailingSeparator (path) + missing[i];
                return juce::File (path);
            }
            const auto parent = existing.getParentDirectory();
            // A root is its own parent. If even the root cannot be resolved, the loop ends here
            // and the path is returned as written.
            if (parent == existing)
                return file;
            missing.add (existing.getFileName());
            existing = parent;
        }
    }

    // One pointer per thread: a batch needs no lock and does not affect checks running on other
    // threads.
    thread_local OwnFiles::Batch* currentBatch = nullptr;

    bool overlaps (const juce::File& a, const juce::File& b)
    {
        return a == b || OwnFiles::isInside (a, b) || OwnFiles::isInside (b, a);
    }
} // namespace

// Batches nest like a stack: the inner one starts with an empty cache and its destructor puts the
// outer one back. They must therefore end in reverse order, on the thread that made them.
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
    const auto parent = file.getParentDirectory();
    // A link has to be resolved itself, because its target may lie outside its folder, and a root
    // has no folder to resolve. For other files the cached folder plus the name is enough.
    if (parent == file || file.isSymbolicLink())
        return resolvedPath (file);
    // A resolved folder's path is normalised, and a file name holds no separator.
    return juce::File::createFileWithoutCheckingPath (juce::File::addTrailingSeparator (resolvedFolder (parent).getFullPathName())
                                                      + file.getFileName());
}

bool OwnFiles::isInside (const juce::File& file, const juce::File& folder)
{
    const auto& path = file.getFullPathName();
    const auto& parent = folder.getFullPathName();
    const auto* p = path.toRawUTF8();
    const auto* f = parent.toRawUTF8();
    const auto pathBytes = std::strlen (p), parentBytes = std::strlen (f);
    // Rejecting an empty folder path also keeps the index parentBytes - 1 below in range.
    if (parentBytes == 0 || pathBytes < parentBytes)
        return false;

    const auto separator = (char) juce::File::getSeparatorChar();
    const bool sameStart = juce::File::areFileNamesCaseSensitive()
                               ? std::memcmp (p, f, parentBytes) == 0
                               : Utf8Text::toString (p, parentBytes).equalsIgnoreCase (parent);
    if (! sameStart)
        return false;
    // Only a root's path ends in its separator; as for JUCE, a root lies inside itself.
    if (f[parentBytes - 1] == separator && (parentBytes == 1 || f[parentBytes - 2] == ':'))
        return true;
    // The separator must follow the shared start: /data/app2 begins with /data/app, but the next
    // byte is 2, so it is not inside. Equal paths give false here too, which is why overlaps
    // compares them separately.
    return pathBytes > parentBytes && p[parentBytes] == separator;
}

bool OwnFiles::touches (const juce::File& file)
{
    if (currentBatch != nullptr)
    {
        // The three paths are filled together, so testing one is enough. Where there is no
        // separate older folder, an empty File is stored, and touches answers false for it.
        if (! currentBatch->ownFolder.has_value())
        {
            currentBatch->ownFolder = KnownFolders::applicationDataFolder();
            currentBatch->olderFolder = olderDataFolder();
            currentBatch->record = adoptionRecord();
        }
        return touches (file, *currentBatch->ownFolder) || touches (file, *currentBatch->olderFolder)
               || touches (file, *currentBatch->record);
    }
    return touches (file, KnownFolders::applicationDataFolder()) || touches (file, olderDataFolder())
           || touches (file, adoptionRecord());
}

juce::File OwnFiles::olderDataFolder()
{
    const auto older = KnownFolders::legacyApplicationDataFolder();
    return older == KnownFolders::applicationDataFolder() ? juce::File() : older;
}

juce::File OwnFiles::adoptionRecord()
{
    const auto folder = KnownFolders::applicationDataFolder();
    // A data folder named App gives the sibling .App-older-folder-adopted.
    return folder.getSiblingFile ("." + folder.getFileName() + "-older-folder-adopted");
}

bool OwnFiles::mayAdoptOlderDataFolder (const juce::File& older)
{
    // exists() follows links, so a link whose target is gone is tested separately; it counts as a
    // record as well.
    if (older == juce::File() || adoptionRecord().exists() || adoptionRecord().isSymbolicLink())
        return false;
    return FileAccess::isOwnPlainFile (older.getChildFile ("settings.json"));
}

bool OwnFiles::noteOlderDataFolderAdopted()
{
    const auto record = adoptionRecord();
    return record.getParentDirectory().createDirectory() && record.replaceWithText ("adopted " + juce::Time::getCurrentTime().toISO8601 (true) + "\n");
}

bool OwnFiles::touches (const juce::File& file, const juce::File& ownFolder)
{
    if (file == juce::File() || ownFolder == juce::File())
        return false;
    return overlaps (file, ownFolder) || overlaps (resolvedFile (file), resolvedFolder (ownFolder));
}

} // namespace Tazu
