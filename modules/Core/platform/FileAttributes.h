#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Tazu
{
/** What the file system says about one path, with millisecond times. */
struct FileAttributes
{
    bool isFile = false; ///< a regular file (after following links, when they are followed)
    bool isFolder = false;
    juce::int64 size = 0;
    juce::int64 modifiedMs = 0; ///< ms since 1970
};

/** The attributes of what is at the path, following links or (followLinks false) of the
    link itself, which is then neither a file nor a folder; nothing when nothing is there.
    Any thread. */
std::optional<FileAttributes> readFileAttributes (const juce::File& file, bool followLinks = true);

/** Sets the last modification time (ms since 1970), keeping the access time. Any thread. */
bool setFileModifiedTime (const juce::File& file, juce::int64 ms);
} // namespace Tazu
