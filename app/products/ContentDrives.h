#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** The drives that may hold content folders, with their free space: the mounted fixed
    volumes of the core probes. Tests replace the list with fake drives. Any thread. */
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

/** Replaces what list() returns; an empty function restores the real drives. Tests only. */
void setForTesting (std::function<std::vector<Drive>()> provider);

/** True when the file lies below one of the drives' roots (or is a root). */
bool isOnDrive (const juce::File& file);

/** The same against a list made once by the caller. */
bool isOnDrive (const juce::File& file, const std::vector<Drive>& drives);
} // namespace ContentDrives
