/*
 * Carries a rename from the catalogue over to the user's disk and then to the lists that name the
 * moved presets. migrateUserContent resolves both paths, picks the file or the folder routine by
 * the trailing slash of the old path, and collects each successful move in one vector. That vector
 * is all rewriteUserLists works from, so a file that stayed, or was deleted because its target
 * already existed, changes no list. The lists come last, since only then is it known what moved.
 */
#include "RenameList.h"

#include "../FamilySettings.h"
#include "../ProductLog.h"
#include "ContentFileMoves.h"

#include <FileWrites.h>
#include <Utf8Text.h>

namespace renamelist
{
juce::String presetKey (const juce::File& file)
{
    // With one kind of separator the search below and the keys are the same on each platform.
    // Example: "C:\Data\Presets\Bass\Deep.fxp" becomes "C:/Data/Presets/Bass/Deep.fxp"; the folder
    // is found at 7, the text from 16 on is kept, and the result is Bass/Deep and a double quote.
    auto path = file.getFullPathName().replaceCharacter ('\\', '/');

    // Only the searched copy is in lower case; the key keeps the letter case of the path.
    const auto presets = path.toLowerCase().lastIndexOf ("/presets/");
    if (presets >= 0)
        path = path.substring (presets + 9);

    const auto extension = path.indexOfIgnoreCase (".fxp");
    if (extension >= 0)
        path = path.substring (0, extension);

    // The closing quote ends the match at the end of the name: the key for "Deep" does not hit an
    // entry for "Deep 2".
    return path + "\"";
}

juce::StringArray splitLines (const juce::String& text)
{
    juce::StringArray lines;
    auto start = text.getCharPointer();
    auto p = start;
    while (! p.isEmpty())
    {
        const auto c = *p;
        if (c == '\r' || c == '\n')
        {
            // The piece excludes its line end. For a CR the LF right after it is skipped as well,
            // so the pair counts as one line end and adds no empty line.
            lines.add (juce::String (start, p));
            ++p;
            if (c == '\r' && *p == '\n')
                ++p;
            start = p;
        }
        else
        {
            ++p;
        }
    }
    lines.add (juce::String (start, p));
    return lines;
}

void rewriteUserLists (const juce::File& userFolder, const std::vector<MovedPair>& moved)
{
    std::vector<std::pair<juce::String, juce::String>> keys;
    for (const auto& [source, target] : moved)
        if (source.hasFileExtension ("fxp"))
            keys.emplace_back (presetKey (source), presetKey (target));

    // Without a moved preset, or without a user folder, the lists are not even read.
    if (keys.empty() || userFolder == juce::File())
        return;

    for (auto* name : { "likes.csv", "history.csv", "bookmarks.csv" })
    {
        const auto list = userFolder.getChildFile (name);
        if (! list.existsAsFile())
            continue;

        auto lines = splitLines (Tazu::Utf8Text::loadFile (list));
        bool changed = false;

        for (const auto& [from, to] : keys)
        {
            // Files moved between two folders above "Presets" can have equal keys; replacing would
            // change nothing but mark the list as changed.
            if (from == to)
                continue;
            for (auto& line : lines)
            {
                if (line.contains (from))
                {
                    line = line.replace (from, to);
                    changed = true;
                }
            }
        }

        // A failed write is only logged: the files stay moved and the loop goes on with the next
        // list.
        if (changed && ! Tazu::writeTextInPlace (list, lines.joinIntoString ("\n"), false, false, nullptr))
            productlog::write ("Could not rewrite " + list.getFullPathName(), productlog::error);
    }
}
} // namespace renamelist

namespace
{
/** The family of a rename entry: the old path's text between its first two "$". */
juce::String familyOf (const juce::String& oldPath)
{
    // Example: "$abc$/Presets/a.fxp" has its signs at 0 and 4, so characters 1 to 3, "abc", are
    // returned. With fewer than two signs the result is empty and the caller leaves the lists
    // alone.
    const auto first = oldPath.indexOfChar ('$');
    if (first < 0)
        return {};
    const auto second = oldPath.indexOfChar (first + 1, '$');
    if (second < 0)
        return {};
    return oldPath.substring (first + 1, second);
}

void renameFileEntry (const juce::File& source, const juce::File& target, std::vector<MovedPair>& moved)
{
    if (! source.existsAsFile())
        return;

    // Must come before the check for an existing target: where the file system ignores case, the
    // target "exists" because it is the source itself.
    if (contentfiles::samePathIgnoringCase (source, target))
    {
        if (contentfiles::renameCaseOnly (source, target))
            moved.emplace_back (source, target);
        return;
    }

    if (target.existsAsFile())
    {
        if (contentfiles::isSameFile (source, target))
            return; // one file under two names: deleting one would lose it
        source.deleteFile(); // the service's renamed file is already there
        return;
    }

    if (contentfiles::moveToFreePath (source, target))
        moved.emplace_back (source, target);
}

void renameFolderEntry (const juce::File& source, const juce::File& target, std::vector<MovedPair>& moved)
{
    if (! source.isDirectory())
        return;

    // A folder linked in from elsewhere is the user's: the link itself may take the new
    // name, but its files are neither moved out nor deleted as duplicates.
    if (source.isSymbolicLink())
    {
        contentfiles::moveToFreePath (source, target);
        return;
    }

    // Listed before anything moves, because afterwards the files no longer lie below the old name.
    const auto files = contentfiles::listFilesBelow (source);

    if (contentfiles::samePathIgnoringCase (source, target))
    {
        // The folder is renamed in one step, so the pairs for its files are worked out from their
        // paths relative to the old folder.
        if (contentfiles::renameCaseOnly (source, target))
            for (const auto& file : files)
                moved.emplace_back (file, target.getChildFile (file.getRelativePathFrom (source)));
        return;
    }

    for (const auto& file : files)
    {
        // A target folder below the source: what is already inside it stays.
        if (file.isAChildOf (target))
            continue;

        // Subfolders are kept: "Old/x/1.fxp" goes to "New/x/1.fxp".
        const auto destination = target.getChildFile (file.getRelativePathFrom (source));
        if (contentfiles::samePathIgnoringCase (file, destination))
            continue;

        if (destination.existsAsFile())
        {
            if (! contentfiles::isSameFile (file, destination))
                file.deleteFile();
        }
        else if (contentfiles::moveToFreePath (file, destination))
            moved.emplace_back (file, destination);
    }

    // These files, which the system's file browser creates, would keep an otherwise emptied folder
    // from being removed.
    source.getChildFile (".DS_Store").deleteFile();
    source.getChildFile ("Thumbs.db").deleteFile();
    source.deleteFile(); // only an empty folder goes
}
} // namespace

void migrateUserContent (const juce::String& oldPath, const juce::String& newPath, const PlaceholderMap& placeholders)
{
    const auto source = resolveListedPath (placeholders, oldPath);
    const auto target = resolveListedPath (placeholders, newPath);
    if (source == juce::File() || target == juce::File())
        return;
    // A new letter case alone is a rename even where both names reach the one file.
    const bool caseOnly = contentfiles::samePathIgnoringCase (source, target) && ! contentfiles::samePath (source, target);
    // On Windows and macOS the comparison of two juce::File objects ignores letter case, so
    // without the caseOnly test a case-only rename would be dropped here as no change.
    if (! caseOnly && (source == target || contentfiles::isSameFile (source, target)))
        return;

    std::vector<MovedPair> moved;
    if (oldPath.endsWithChar ('/'))
        renameFolderEntry (source, target, moved);
    else
        renameFileEntry (source, target, moved);

    const auto family = familyOf (oldPath);
    // The disk work is done by now; leaving here skips only the lists.
    if (moved.empty() || family.isEmpty() || family == "tmp" || family == "app")
        return;

    renamelist::rewriteUserLists (FamilySettings::getUserFolder (family), moved);
}
