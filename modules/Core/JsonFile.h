#pragma once

#include "FileWrites.h"
#include "JsonComments.h"
#include "JsonPath.h"
#include "JsonText.h"
#include "VarIterator.h"

#include <juce_core/juce_core.h>

#include <string>

namespace Tazu
{

/** A JSON settings file held in memory as an object whose values are read and written
    by JSON Pointer paths ("/formats/vst3"). Comments are ignored on load; a missing or
    unreadable file, or one whose top level is not an object, gives an empty object.
    Changes reach the disk only through save(), which replaces the whole file so that
    a failed write leaves the previous content.

    Threads: no locks; an instance belongs to one thread at a time (the shared
    application settings file to the message thread). */
class JsonFile
{
public:
    explicit JsonFile (const juce::String& absolutePath);
    explicit JsonFile (const juce::File& fileToUse);
    virtual ~JsonFile();

    /** Stores the file and loads it. */
    virtual void setFile (const juce::File& newFile);

    /** Reads the file into data (an empty object when it cannot be read). */
    virtual void load();

    /** Writes data to the file, creating missing folders; false when there is no file,
        data is not an object or the write failed (the old file then stays as it was). */
    virtual bool save();

    /** Replaces data with an empty object; the file on disk is not touched. */
    virtual void clear();

    const juce::File& getFile() const noexcept { return file; }

    bool getBool (const char* path, const bool& defaultValue) const;
    int getInt (const char* path, const int& defaultValue) const;
    juce::int64 getInt64 (const char* path, const juce::int64& defaultValue) const;
    juce::String getString (const juce::String& path, const juce::String& defaultValue) const;
    std::string getStdString (const char* path, const char* defaultValue) const;
    void setStdString (const char* path, const std::string& utf8Value);

    // The same with the path as a juce::String.
    bool getBool (const juce::String& path, const bool& defaultValue) const { return getBool (path.toRawUTF8(), defaultValue); }
    int getInt (const juce::String& path, const int& defaultValue) const { return getInt (path.toRawUTF8(), defaultValue); }
    juce::int64 getInt64 (const juce::String& path, const juce::int64& defaultValue) const
    {
        return getInt64 (path.toRawUTF8(), defaultValue);
    }
    std::string getStdString (const juce::String& path, const char* defaultValue) const
    {
        return getStdString (path.toRawUTF8(), defaultValue);
    }
    void setStdString (const juce::String& path, const std::string& utf8Value) { setStdString (path.toRawUTF8(), utf8Value); }

    juce::File file;
    juce::var data;

private:
    JUCE_DECLARE_NON_COPYABLE (JsonFile)
};

} // namespace Tazu
