#pragma once

#include "../Placeholders.h"

#include <utility>
#include <vector>

/** One file that a rename entry moved: (source, target). */
using MovedPair = std::pair<juce::File, juce::File>;

/** Applies one entry of the catalogue's rename list: moves the file (or, for an old path
    ending in "/", the folder's files) on disk and rewrites the family's user lists
    ("likes.csv", "history.csv", "bookmarks.csv") where they name a ".fxp" preset that
    moved. Both paths must resolve through resolveListedPath (entries without a placeholder
    are dropped). An existing target wins and the source is deleted, except when source and
    target are one file (same path, or differing only in letter case): that entry never
    deletes, and a case-only rename goes through a temporary name; a folder entry whose old
    folder is a symbolic link moves at most the link. Only moves that succeeded are
    recorded. Runs on the caller's thread (the message thread). */
void migrateUserContent (const juce::String& oldPath, const juce::String& newPath, const PlaceholderMap& placeholders);

namespace renamelist
{
/** The text of the full path after its last "/Presets/" (any case; the whole path
    without one), cut before its first ".fxp" (any case), followed by a double quote. */
juce::String presetKey (const juce::File& file);

/** Splits at CR LF, LF or CR; the piece after the last line end is kept (empty when the
    text ends with a line end), so joining with LF keeps a final line end. */
juce::StringArray splitLines (const juce::String& text);

/** Rewrites the three user lists of the folder for the moved ".fxp" pairs; writes only
    the lists that changed (lines joined with LF, UTF-8 without byte-order mark). */
void rewriteUserLists (const juce::File& userFolder, const std::vector<MovedPair>& moved);
} // namespace renamelist
