#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace Tazu::Drives
{
/** One mounted volume that may hold content: on Linux the system root or a mounted block
    device, on Windows a logical drive. */
struct Volume
{
    juce::File root;
    juce::String label; // empty when the file system has none
    juce::int64 totalBytes = 0;
    juce::uint64 deviceId = 0; // st_dev of the root (Windows: the volume's serial number and root)
};

/** Linux: the system root first, then every other mounted block file system (one entry
    per device, system folders left out), sorted by path. Windows: the logical drives in
    order, with volume label and size. Any thread. */
juce::Array<Volume> listVolumes();

/** The device number of the volume that holds the path (or its nearest existing
    parent); 0 when nothing on the way exists. */
juce::uint64 volumeIdOf (const juce::File& path);

/** True when both paths lie on one volume, decided by device number. */
bool areOnSameVolume (const juce::File& a, const juce::File& b);

/** Free bytes this process may use on the volume of the path (or of its nearest
    existing parent); nothing when that cannot be told. */
std::optional<juce::int64> freeBytes (const juce::File& path);

/** Splits one line of /proc/self/mounts into device and mount point (octal escapes
    decoded); always false on Windows, which has no mount table. */
bool parseMountLine (const juce::String& line, juce::String& device, juce::String& mountPoint);
} // namespace Tazu::Drives
