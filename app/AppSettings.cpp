/*
 * Supplies default folders, builds per-family marker keys and moves typed values between a
 * JsonFile and its callers. A key carries its path and its default, so read needs nothing else to
 * answer for an absent value. The write overloads all go through store, which changes the data in
 * memory and then saves.
 */
#include "AppSettings.h"

#include <platform/KnownFolders.h>

namespace AppSettings
{

juce::String defaultUserPath()
{
    return Tazu::KnownFolders::makerDocumentsFolder().getChildFile ("User Content").getFullPathName();
}

juce::String defaultVst2Path()
{
    return Tazu::KnownFolders::programFiles().getChildFile ("VSTPlugins").getFullPathName();
}

// Lower-casing lets "Dorvo" and "DORVO" share the marker "/rename/dorvo". The separate prefixes
// keep the three kinds of marker apart for one family.
BoolKey renameMarker (const juce::String& familyKey)
{
    return { "/rename/" + familyKey.toLowerCase(), false };
}

BoolKey renameTrancegateMarker (const juce::String& familyKey)
{
    return { "/rename_tg/" + familyKey.toLowerCase(), false };
}

BoolKey mergeMarker (const juce::String& familyKey)
{
    return { "/merge/" + familyKey.toLowerCase(), false };
}

bool read (const Tazu::JsonFile& settings, const BoolKey& key)
{
    return settings.getBool (key.path.toRawUTF8(), key.defaultValue);
}

int read (const Tazu::JsonFile& settings, const IntKey& key)
{
    return settings.getInt (key.path.toRawUTF8(), key.defaultValue);
}

juce::int64 read (const Tazu::JsonFile& settings, const Int64Key& key)
{
    return settings.getInt64 (key.path.toRawUTF8(), key.defaultValue);
}

juce::String read (const Tazu::JsonFile& settings, const StringKey& key)
{
    // A string default is a function, which may be unset. It runs on each read, even when a value
    // is stored.
    return settings.getString (key.path, key.defaultValue != nullptr ? key.defaultValue() : juce::String());
}

namespace
{
    void store (Tazu::JsonFile& settings, const juce::String& path, const juce::var& value)
    {
        Tazu::setValueAtPath (settings.data, path, value);
        // Saving has to follow the change, and it happens on each write, so a series of writes
        // saves as many times.
        settings.save();
    }
} // namespace

void write (Tazu::JsonFile& settings, const BoolKey& key, bool value)
{
    store (settings, key.path, value);
}

void write (Tazu::JsonFile& settings, const IntKey& key, int value)
{
    store (settings, key.path, value);
}

void write (Tazu::JsonFile& settings, const Int64Key& key, juce::int64 value)
{
    store (settings, key.path, value);
}

void write (Tazu::JsonFile& settings, const StringKey& key, const juce::String& value)
{
    store (settings, key.path, value);
}

} // namespace AppSettings
