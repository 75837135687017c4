#pragma once

#include "JsonFile.h"

/** The keys of the application "settings.json" with their types and defaults, for every
    layer. Reads give the default for a missing key; every write stores the value and saves
    the whole file at once (a failed save is not reported: the value stays in effect for
    the run). A settings file belongs to one thread at a time: the message thread, and the
    migration markers on the installer pool while the message thread waits for it. */
namespace Tazu::Settings
{

struct BoolKey
{
    juce::String path;
    bool defaultValue = false;
};

struct IntKey
{
    juce::String path;
    int defaultValue = 0;
};

struct Int64Key
{
    juce::String path;
    juce::int64 defaultValue = 0;
};

struct StringKey
{
    juce::String path;
    juce::String (*defaultValue)() = nullptr; // computed at each read; nullptr means ""
};

// Folders (defaults follow the known folders of the running user).
juce::String defaultUserPath();
juce::String defaultVst2Path();
inline const StringKey userPath { "/userpath", &defaultUserPath };
inline const StringKey vst2Path { "/vst2path", &defaultVst2Path };

// Plug-in formats.
inline const BoolKey formatVst2 { "/formats/vst2", true };
inline const BoolKey formatVst3 { "/formats/vst3", true };
inline const BoolKey formatAax { "/formats/aax", true };
inline const BoolKey formatAu { "/formats/au", true };

// Options.
inline const BoolKey confirmDestructive { "/confirmDestructive", true };
inline const BoolKey notifications { "/notifications", true };
inline const BoolKey autoUpdate { "/autoupdate", true };

// Run-to-run state.
inline const IntKey eulaVersion { "/eula_version", 0 };
inline const Int64Key lastCrashUpload { "/lastCrashUpload", 0 };
inline const StringKey windowPos { "/windowPos" };
inline const BoolKey movedUserContent { "/movedUserContent", false };
inline const StringKey selectedFamily { "/ui/selectedFamily" };

// One-time migration markers of a family (key in lower case).
BoolKey renameMarker (const juce::String& familyKey);
BoolKey renameTrancegateMarker (const juce::String& familyKey);
BoolKey mergeMarker (const juce::String& familyKey);

bool read (const JsonFile& settings, const BoolKey& key);
int read (const JsonFile& settings, const IntKey& key);
juce::int64 read (const JsonFile& settings, const Int64Key& key);
juce::String read (const JsonFile& settings, const StringKey& key);

/** Store the value and save the file; false when the save failed. */
bool write (JsonFile& settings, const BoolKey& key, bool value);
bool write (JsonFile& settings, const IntKey& key, int value);
bool write (JsonFile& settings, const Int64Key& key, juce::int64 value);
bool write (JsonFile& settings, const StringKey& key, const juce::String& value);

} // namespace Tazu::Settings
