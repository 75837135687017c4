#pragma once

#include <juce_core/juce_core.h>

/** File operations of the content migrations that never lose a file: a move that would
    land on something already there does not happen, a replacing copy goes through a
    sibling file, and a rename that only changes letter case goes through a temporary
    name. Any thread. */
namespace contentfiles
{
/** Every file below the folder, hidden ones included, symbolic links to folders not
    followed. */
juce::Array<juce::File> listFilesBelow (const juce::File& folder);

/** The direct children of the folder: files or folders, hidden ones included or not. */
juce::Array<juce::File> listChildren (const juce::File& folder, int whatToLookFor, bool includeHidden);

/** Full paths equal letter for letter (juce::File's comparison ignores case where the
    system's file names do). */
bool samePath (const juce::File& a, const juce::File& b);

/** Full paths equal without regard to letter case. */
bool samePathIgnoringCase (const juce::File& a, const juce::File& b);

/** True when both paths reach one existing file or folder on disk (through a symbolic
    link, a second name or a letter case the file system ignores). */
bool isSameFile (const juce::File& a, const juce::File& b);

/** The path with every symbolic link resolved, as far as it exists. */
juce::File resolved (const juce::File& file);

/** Renames a file or folder to a path where nothing is yet, on the same file system only:
    never copies and never replaces. False, with nothing changed, otherwise. */
bool renameToFreePath (const juce::File& source, const juce::File& target);

/** Copies a file to a path where nothing is yet; a copy that did not arrive whole is
    removed again. Never replaces. */
bool copyToFreePath (const juce::File& source, const juce::File& target);

/** Moves a file or folder to a path where nothing is yet, creating the target's parent
    folder. False, with nothing changed, when something is at the target, when the source
    is missing or when the move failed. */
bool moveToFreePath (const juce::File& source, const juce::File& target);

/** The first free "Name (N).ext" beside the file, N from 2; empty when none is free. */
juce::File numberedSibling (const juce::File& file);

/** Renames a file or folder to a path that differs from it only in letter case, through a
    temporary name beside it, so that a file system that ignores case never sees the two
    names as one file to be replaced. When the target turns out to be a separate file (a
    file system that tells case apart, with both names present), everything is put back.
    Never deletes; true when the target name now holds the source's content. */
bool renameCaseOnly (const juce::File& source, const juce::File& target);

/** Copies the file over the target through a sibling file that is then renamed over it,
    so that a failed copy leaves the previous target whole. Creates the target's folder. */
bool copyOver (const juce::File& source, const juce::File& target);

/** True when both are files with the same bytes. */
bool haveSameContent (const juce::File& a, const juce::File& b);

/** Moves the file to the target when nothing is there. When the target is a file with
    the same bytes the source is a redundant copy and goes; when it differs, both stay.
    True when the source's content is now at the target only. */
bool moveOrDropDuplicate (const juce::File& source, const juce::File& target);
} // namespace contentfiles
