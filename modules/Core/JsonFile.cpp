/*
 * Keeps a JSON object in memory, loaded from a file, read and changed by path, and written back by
 * save(). Loading strips comments before parsing, and the getters and setStdString() share the one
 * tree in data. Changes stay in memory until save() is called.
 */
#include "JsonFile.h"

#include "Logging.h"
#include "Utf8Text.h"

namespace Tazu
{

JsonFile::JsonFile (const juce::String& absolutePath) : JsonFile (juce::File (absolutePath))
{
}

JsonFile::JsonFile (const juce::File& fileToUse)
{
    // Virtual calls from a constructor resolve to this class, which is what loading needs.
    JsonFile::setFile (fileToUse);
}

JsonFile::~JsonFile() = default;

void JsonFile::setFile (const juce::File& newFile)
{
    file = newFile;
    load();
}

void JsonFile::load()
{
    // The tree is reset first, so a missing or unusable file leaves an empty object rather than
    // the previous file's values.
    data = juce::var (new juce::DynamicObject());

    if (! file.existsAsFile())
        return;

    juce::var parsed;
    if (parseJson (stripJsonComments (Utf8Text::loadFile (file)), parsed) && parsed.getDynamicObject() != nullptr
        && ! parsed.isArray())
        data = parsed;
    else
        Logging::logMessage ("Ignoring " + file.getFullPathName() + ": it holds no JSON object; the defaults are used", LogLevel::WARN);
}

bool JsonFile::save()
{
    if (file == juce::File() || data.getDynamicObject() == nullptr || data.isArray())
        return false;

    // Missing folders are made; the file itself only appears once its content is written.
    file.getParentDirectory().createDirectory();

    // The text comes from the tree alone, so comments that load() stripped are gone from the file
    // after saving.
    return writeTextInPlace (file, toJsonText (data), false, false, nullptr);
}

void JsonFile::clear()
{
    // Only memory is emptied; the file keeps its content until the next save().
    data = juce::var (new juce::DynamicObject());
}

bool JsonFile::getBool (const char* path, const bool& defaultValue) const
{
    // The default is passed twice: once for a path that is missing, once for a value that does not
    // convert. The integer getters work the same way.
    return toBoolOr (getValueAtPath (data, path, juce::var (defaultValue)), defaultValue);
}

int JsonFile::getInt (const char* path, const int& defaultValue) const
{
    return toIntOr (getValueAtPath (data, path, juce::var (defaultValue)), defaultValue);
}

juce::int64 JsonFile::getInt64 (const char* path, const juce::int64& defaultValue) const
{
    return toInt64Or (getValueAtPath (data, path, juce::var (defaultValue)), defaultValue);
}

juce::String JsonFile::getString (const juce::String& path, const juce::String& defaultValue) const
{
    // There is no type check: a number found at the path is returned as its text, so 5 gives "5".
    return getValueAtPath (data, path, juce::var (defaultValue)).toString();
}

std::string JsonFile::getStdString (const char* path, const char* defaultValue) const
{
    // A null default is read as an empty string.
    return getValueAtPath (data, path, juce::var (juce::String::fromUTF8 (defaultValue != nullptr ? defaultValue : "")))
        .toString()
        .toStdString();
}

void JsonFile::setStdString (const char* path, const std::string& utf8Value)
{
    setValueAtPath (data, path, juce::var (Utf8Text::toString (utf8Value)));
}

} // namespace Tazu
