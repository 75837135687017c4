#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Tazu::Registry
{
/** The two hives the system uses: on Windows the system registry (RegOpenKeyExW,
    RegQueryValueExW for REG_SZ and REG_EXPAND_SZ, RegCreateKeyExW, RegSetValueExW as REG_SZ;
    hiveFile gives no file). On Linux each is one JSON file in the user's configuration
    folder ("registry/HKEY_CURRENT_USER.json", "registry/HKEY_LOCAL_MACHINE.json"):
    an object of key paths ("Software\\Tazu\\Welko"), each an object of string values.
    Key paths and value names compare without regard to letter case. */
enum class Hive
{
    currentUser,
    localMachine
};

juce::File hiveFile (Hive hive);

/** The string value, or nothing when the key, the value or the hive file is missing
    or the value is not a string. Any thread. */
std::optional<juce::String> readString (Hive hive, const juce::String& keyPath, const juce::String& valueName);

/** Creates the key when missing and sets the value. False when the hive file cannot be
    written, or holds something other than a JSON object (it is then left alone).
    Any thread; writers of one hive, in any process, take turns. */
bool writeString (Hive hive, const juce::String& keyPath, const juce::String& valueName, const juce::String& value);
} // namespace Tazu::Registry
