#pragma once

#include <juce_core/juce_core.h>
#include <platform/FileAttributes.h>

#include <optional>

/** File attributes with millisecond times (the dates of listed files are compared to
    within seconds, which whole-second times would blur). Any thread. */
namespace FileTimes
{
using Attributes = Tazu::FileAttributes; // isFile, isFolder, size, modifiedMs (ms since 1970)

/** What is at the path, following links; nothing when nothing is there. */
std::optional<Attributes> read (const juce::File& file);

/** Number of read() calls so far in this process (tests count disk probes with it). */
juce::int64 readCount();

/** Sets the last modification time (ms since 1970), keeping the access time. */
bool setModified (const juce::File& file, juce::int64 ms);
} // namespace FileTimes
