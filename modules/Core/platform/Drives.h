#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace Tazu::Drives
{
/** One mounted volume that may hold content: the system root or a mounted block device. */
struct Volume
{
    juce::File root;
    juce::String label; // empty when the file system has none
    juce::int64 totalBytes = 0;
    juce::uint64 deviceId = 0; // st_dev of the root
};

/** The system root first, then every other mounted block file system (one entry
    per device, system folders left out), sorted by path. Any thread. */
juce::Array<Volume> listVolumes();

/** Replaces what listVolumes() returns; an empty function restores the real list. Tests only. */
void setVolumesForTesting (std::function<juce::Array<Volume>()> provider);

/** The device number of the volume that holds the path (or its nearest existing
    parent); 0 when nothing on the way exists. */
juce::uint64 volumeIdOf (const juce::File& path);

/** True when both paths lie on one volume, decided by device number. */
bool areOnSameVolume (const juce::File& a, const juce::File& b);

/** Splits one line of /proc/self/mounts into device and mount point (octal escapes decoded). */
bool parseMountLine (const juce::String& line, juce::String& device, juce::String& mountPoint);
} // namespace Tazu::Drives
