/*
 * Ties each typed settings key to its path in the JSON document. A read hands the key's path and
 * default to the JsonFile getter of the matching type, while the writes share one helper that
 * changes the document in memory and then saves it. The migration markers are keys built at run
 * time from a family's name.
 */
#include "SettingsKeys.h"

#include "JsonPath.h"
#include "platform/KnownFolders.h"

namespace Tazu::Settings
{

juce::String defaultUserPath()
{
    return KnownFolders::makerDocumentsFolder().getChildFile ("User Content").getFullPathName();
}

juce::String defaultVst2Path()
{
    return KnownFolders::programFiles().getChildFile ("VSTPlugins").getFullPathName();
}

// Lower case makes spellings of one family share a marker: Alpha and ALPHA both give
// /rename/alpha.
BoolKey renameMarker (const juce::String& familyKey)
{
    return { "/rename/" + familyKey.toLowerCase(), false };
}

// Its own prefix keeps this marker independent of renameMarker for the same family.
BoolKey renameTrancegateMarker (const juce::String& familyKey)
{
    return { "/rename_tg/" + familyKey.toLowerCase(), false };
}

BoolKey mergeMarker (const juce::String& familyKey)
{
    return { "/merge/" + familyKey.toLowerCase(), false };
}

bool read (const JsonFile& settings, const BoolKey& key)
{
    return settings.getBool (key.path.toRawUTF8(), key.defaultValue);
}

int read (const JsonFile& settings, const IntKey& key)
{
    return settings.getInt (key.path.toRawUTF8(), key.defaultValue);
}

juce::int64 read (const JsonFile& settings, const Int64Key& key)
{
    return settings.getInt64 (key.path.toRawUTF8(), key.defaultValue);
}

juce::String read (const JsonFile& settings, const StringKey& key)
{
    // The default function runs at every read, even when the key has a value, because the argument
    // is computed before the call.
    return settings.getString (key.path, key.defaultValue != nullptr ? key.defaultValue() : juce::String());
}

namespace
{
    bool store (JsonFile& settings, const juce::String& path, const juce::var& value)
    {
        // The document must be changed before save, which takes no value itself. The result tells
        // only whether saving worked.
        setValueAtPath (settings.data, path, value);
        return settings.save();
    }
} // namespace

bool write (JsonFile& settings, const BoolKey& key, bool value)
{
    return store (settings, key.path, value);
}

bool write (JsonFile& settings, const IntKey& key, int value)
{
    return store (settings, key.path, value);
}

bool write (JsonFile& settings, const Int64Key& key, juce::int64 value)
{
    return store (settings, key.path, value);
}

bool write (JsonFile& settings, const StringKey& key, const juce::String& value)
{
    return store (settings, key.path, value);
}

} // namespace Tazu::Settings
