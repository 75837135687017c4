#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** Outcome of replacing a file's whole content through a sibling file. */
enum class FileReplaceResult
{
    replaced, ///< the new content is in place
    failed, ///< writing or renaming failed; the old file is untouched
    noSiblingFile ///< the folder takes no new file (full disks excepted: those fail); the old file is untouched
};

/** Writes the bytes to a new file beside the target, flushes it to disk and renames it
    over the target, so a failure midway (disk full, crash) leaves the old content. The
    target keeps its permission bits (a new file gets the usual 0666 less the umask); a
    symbolic link stays a link and its target file is replaced. On Windows the new file is
    flushed and put in place with ReplaceFileW (keeping the target's security and
    attributes), or MoveFileExW when there is no target yet. Any thread. */
FileReplaceResult replaceFileContent (const juce::File& target, const void* data, size_t size);

} // namespace Tazu
