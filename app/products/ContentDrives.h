#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The drives that may hold content folders, with their free space: the mounted fixed
    volumes of the core probes. The product manager reads them through its ProductHost,
    which tests replace. Any thread. */
namespace ContentDrives
{
struct Drive
{
    juce::File root;
    juce::int64 freeBytes = 0;
};

std::vector<Drive> list();

/** The folder on the drive below which a library root ("Tazu") goes: the user's home when
    it lies on that drive (the system volume of a desktop), else the drive's root. */
juce::File libraryBase (const Drive& drive);

/** True when the file lies below one of the drives' roots (or is a root). */
bool isOnDrive (const juce::File& file, const std::vector<Drive>& drives);
} // namespace ContentDrives
