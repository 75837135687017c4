/*
 * Lists, compares, copies and moves content files with care for names that are taken or differ
 * only in case. The functions ending in FreePath refuse an existing target, copyOver replaces one,
 * and moveOrDropDuplicate deletes the source if the target already has its bytes. Failure is
 * reported by the return value, not by an exception.
 */
#include "ContentFileMoves.h"

#include <Utf8Text.h>

#include <cstring>
#include <filesystem>

namespace contentfiles
{
namespace
{
    juce::File temporarySibling (const juce::File& file, const char* purpose)
    {
        // A sibling is in the same folder, so moving it to the final name needs no copy to another
        // volume.
        return file.getSiblingFile (".tazu-" + juce::String (purpose) + "-" + juce::Uuid().toString());
    }
} // namespace

// "Kick.wav" gives "Kick (2).wav", or "Kick (3).wav" if that exists. An empty File means every
// number up to 99999 is taken.
juce::File numberedSibling (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();
    for (int number = 2; number < 100000; ++number)
    {
        const auto candidate = file.getSiblingFile (name + " (" + juce::String (number) + ")" + extension);
        if (! candidate.exists())
            return candidate;
    }
    return {};
}

juce::Array<juce::File> listFilesBelow (const juce::File& folder)
{
    if (! folder.isDirectory())
        return {};
    return folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
}

juce::Array<juce::File> listChildren (const juce::File& folder, int whatToLookFor, bool includeHidden)
{
    if (! folder.isDirectory())
        return {};
    if (! includeHidden)
        whatToLookFor |= juce::File::ignoreHiddenFiles;
    auto children = folder.findChildFiles (whatToLookFor, false, "*", juce::File::FollowSymlinks::no);
    children.sort();
    return children;
}

// Compares the exact text, since juce::File's own == ignores case on systems whose file names do.
bool samePath (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName() == b.getFullPathName();
}

bool samePathIgnoringCase (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
}

namespace
{
    std::filesystem::path nativePath (const juce::File& file)
    {
        // The path is marked as UTF-8; a plain narrow string would be read in the system code page
        // on Windows.
        return std::filesystem::u8path (file.getFullPathName().toStdString());
    }
} // namespace

// Asks the file system, so two spellings or links that lead to one file match. An error, as for a
// missing file, gives false.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    return std::filesystem::equivalent (nativePath (a), nativePath (b), error) && ! error;
}

// The part of the path that exists is resolved and the rest may be missing; on an error the file
// comes back unchanged.
juce::File resolved (const juce::File& file)
{
    std::error_code error;
    const auto path = std::filesystem::weakly_canonical (nativePath (file), error);
    if (error)
        return file;
    return juce::File (Tazu::Utf8Text::toString (path.u8string()));
}

bool renameToFreePath (const juce::File& source, const juce::File& target)
{
    // exists follows a link, so a link whose target is gone needs the separate test to be renamed
    // too.
    if (source == target || target.exists() || (! source.exists() && ! source.isSymbolicLink()))
        return false;
    std::error_code error;
    std::filesystem::rename (nativePath (source), nativePath (target), error);
    return ! error;
}

bool copyToFreePath (const juce::File& source, const juce::File& target)
{
    if (! source.existsAsFile() || target.exists())
        return false;
    const auto size = source.getSize();
    // The size is read back from the closed file: a final write that failed shows there.
    if (source.copyFileTo (target) && target.getSize() == size)
        return true;
    target.deleteFile();
    return false;
}

bool moveToFreePath (const juce::File& source, const juce::File& target)
{
    if (! source.exists() || target.exists() || source == target)
        return false;
    const auto parent = target.getParentDirectory();
    parent.createDirectory();
    if (! parent.isDirectory())
        return false;
    return source.moveFileTo (target) && target.exists();
}

bool renameCaseOnly (const juce::File& source, const juce::File& target)
{
    if (samePath (source, target) || ! samePathIgnoringCase (source, target) || ! source.exists())
        return false;

    // Renaming "kick.wav" to "Kick.wav" goes through a third name, because where case is ignored
    // the target seems to exist already: it is the source itself. With the source parked, a target
    // that still exists is another file.
    const auto parked = temporarySibling (source, "rename");
    if (! moveToFreePath (source, parked))
        return false;

    if (target.exists())
    {
        // A separate file already holds the new name: leave both as they were.
        parked.moveFileTo (source);
        return false;
    }
    if (parked.moveFileTo (target))
        return true;

    parked.moveFileTo (source);
    return false;
}

bool copyOver (const juce::File& source, const juce::File& target)
{
    if (! source.existsAsFile() || target.isDirectory())
        return false;
    target.getParentDirectory().createDirectory();

    // The bytes go to a sibling first, so a copy that fails halfway leaves the old target as it
    // was.
    const auto copy = temporarySibling (target, "copy");
    if (! source.copyFileTo (copy))
    {
        copy.deleteFile();
        return false;
    }
    if (! copy.replaceFileIn (target))
    {
        copy.deleteFile();
        return false;
    }
    return true;
}

bool haveSameContent (const juce::File& a, const juce::File& b)
{
    if (! a.existsAsFile() || ! b.existsAsFile() || a.getSize() != b.getSize())
        return false;

    juce::FileInputStream first (a), second (b);
    if (! first.openedOk() || ! second.openedOk())
        return false;

    juce::HeapBlock<char> one (65536), two (65536);
    for (;;)
    {
        const auto read = first.read (one, 65536);
        if (read < 0 || second.read (two, 65536) != read)
            return false;
        // Zero bytes can also mean a failed read, so both streams must be at their end. Two empty
        // files get here at once and count as equal.
        if (read == 0)
            return first.isExhausted() && second.isExhausted();
        if (std::memcmp (one, two, (size_t) read) != 0)
            return false;
    }
}

bool moveOrDropDuplicate (const juce::File& source, const juce::File& target)
{
    // The same file reached by another path would compare as equal to itself, and deleting the
    // source could then remove the only copy.
    if (! source.existsAsFile() || source == target || isSameFile (source, target))
        return false;
    if (! target.exists())
        return moveToFreePath (source, target);
    // Paths that differ only in case are left alone; true means the source was moved or deleted.
    if (! samePathIgnoringCase (source, target) && haveSameContent (source, target))
        return source.deleteFile();
    return false;
}

} // namespace contentfiles
