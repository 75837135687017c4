#pragma once

#include <JsonFile.h>

/** The keys of the application "settings.json" with their types and defaults. Reads
    give the default for a missing key; every write stores the value and saves the whole
    file at once (a failed save is not reported: the value stays in effect for the run).
    Message thread (the installer pool writes the migration markers too). */
namespace AppSettings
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

bool read (const Tazu::JsonFile& settings, const BoolKey& key);
int read (const Tazu::JsonFile& settings, const IntKey& key);
juce::int64 read (const Tazu::JsonFile& settings, const Int64Key& key);
juce::String read (const Tazu::JsonFile& settings, const StringKey& key);

void write (Tazu::JsonFile& settings, const BoolKey& key, bool value);
void write (Tazu::JsonFile& settings, const IntKey& key, int value);
void write (Tazu::JsonFile& settings, const Int64Key& key, juce::int64 value);
void write (Tazu::JsonFile& settings, const StringKey& key, const juce::String& value);

} // namespace AppSettings
