#pragma once

#include "platform/Drives.h"

#include <juce_core/juce_core.h>

#include <string>

/** What the system asks the machine about files, folders, drives, the operating system
    and the processor, plus version comparison, size formatting and registry strings.
    Stateless; every function may run on any thread. Failures give neutral results. */

/** Access-rights bits of getAccessRights. */
enum AccessRight
{
    accessExecute = 1,
    accessWrite = 2,
    accessRead = 4,
    accessExists = 8,
    accessAll = 15
};

/** One drive offered for content. */
struct DriveInfo
{
    juce::File root;
    juce::String label;
};

/** "major.minor.patch" of the file's fixed version information; empty without one. */
juce::String getFileVersionString (const juce::File& file);

/** 8 exists, 4 read, 2 write (and not read-only), 1 execute (for a folder: traverse);
    0 when nothing is at the path. */
int getAccessRights (const juce::File& file);

/** Writes and removes a probe file and a probe folder of fresh names in the folder. */
bool canWriteToFolder (const juce::File& folder);

/** The write probe on the maker's folder of the common documents folder (created if missing). */
bool canWriteToMakerFolder();

/** "major.minor.build" of the operating system; "0.0.0" when it cannot tell. */
juce::String getOSVersionString();

/** True when the machine's native processor is ARM64. */
bool isArm64Host();

int countDriveRoots();
juce::Array<DriveInfo> getDrives();

/** The drives getDrives() keeps of a volume list: the first volume, and every other
    one above 3 GB; a volume without a label is "Local Disk". */
juce::Array<DriveInfo> drivesOf (const juce::Array<Tazu::Drives::Volume>& volumes);

/** Up to four parts, one byte each, the first in the highest byte. */
juce::uint32 parseVersion (const std::string& text);

/** Greater than 0 when b is newer, less than 0 when a is, 0 when equal. */
int compareVersions (const std::string& a, const std::string& b);

juce::String formatSize (juce::int64 value, juce::int64 divisor, int decimals, bool dropZeroFraction);

juce::uint64 getTickCount();

/** A juce::File holding the text as it is, without parsing it. */
juce::File pathToFile (const juce::String& path);

/** String value under Software\first\second of the current user's hive. */
std::string readRegistryString (const std::string& first, const std::string& second, const std::string& valueName, const std::string& defaultValue);
bool writeRegistryString (const std::string& first, const std::string& second, const std::string& valueName, const std::string& value);
