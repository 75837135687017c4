/*
 * Turns a parsed JSON document into a FileList and refuses it whole when a size, checksum or total
 * does not convert. readFileList checks the shape, then takes the URLs, the file entries and the
 * total in turn, passing sizes through listedSize and checksums through listedCrc; an empty
 * optional from either ends the read with a log line and a null pointer. The half-filled list is
 * dropped then, so callers get a complete list or none. Nothing is shared between calls but
 * constant property keys.
 */
#include "FileListReader.h"

#include "Placeholders.h"
#include "ProductLog.h"

#include <DecimalText.h>

#include <cmath>

namespace product
{

juce::uint32 leadingUnsigned (const juce::String& text)
{
    // Before each step value is at most 4294967295, so ten times it plus a digit fits 64 bits. A
    // larger result is clamped: "4294967296" gives 4294967295, while "12ab" gives 12.
    juce::uint64 value = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty() && juce::CharacterFunctions::isDigit (*p); ++p)
    {
        value = value * 10 + (juce::uint64) (*p - '0');
        if (value > 0xffffffffull)
            return 0xffffffffu;
    }
    return (juce::uint32) value;
}

std::optional<juce::int64> listedSize (const juce::var& value)
{
    juce::int64 size = 0;
    if (value.isInt() || value.isInt64())
        size = (juce::int64) value;
    else if (value.isDouble())
    {
        const auto d = (double) value;
        // The range is checked as a double, before the cast, because converting an out-of-range
        // double is undefined. 3.0 gives 3; 3.5 and NaN are refused.
        if (! std::isfinite (d) || std::floor (d) != d || d < 0.0 || d > (double) maxListedBytes)
            return std::nullopt;
        size = (juce::int64) d;
    }
    else
        return std::nullopt;

    if (size < 0 || size > maxListedBytes)
        return std::nullopt;
    return size;
}

std::optional<juce::uint32> listedCrc (const juce::var& value)
{
    if (value.isDouble())
    {
        // Converting a double outside the 64-bit range is undefined: refuse it first.
        const auto d = (double) value;
        // The upper bound is excluded since 2^63 is a double but one more than the largest int64.
        if (! std::isfinite (d) || std::floor (d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return std::nullopt;
        // Goes through int64 so that negative numbers wrap: -1.0 gives 0xffffffff, and
        // 4294967297.0 gives 1.
        return (juce::uint32) ((juce::uint64) (juce::int64) d & 0xffffffffu);
    }
    if (value.isString())
    {
        // juce::var reads a text with atoll, which gives the largest value for one
        // beyond int64.
        const auto number = Tazu::leadingInt64 (value.toString());
        if (! number.has_value())
            return std::nullopt;
        return (juce::uint32) ((juce::uint64) *number & 0xffffffffu);
    }
    return (juce::uint32) ((juce::uint64) (juce::int64) value & 0xffffffffu);
}

bool isFileListDocument (const juce::var& document)
{
    auto* root = document.getDynamicObject();
    return root != nullptr && root->getProperty ("files").isArray();
}

std::shared_ptr<FileList> readFileList (const juce::var& document)
{
    static const juce::Identifier urlsKey ("urls"), filesKey ("files"), totalKey ("total_length"),
        nameKey ("NAME"), mtimeKey ("MTIME"), sizeKey ("SIZE"), crcKey ("CRC32C");

    auto* root = document.getDynamicObject();
    if (root == nullptr)
        return nullptr;

    auto* files = root->getProperty (filesKey).getArray();
    if (files == nullptr)
        return nullptr;

    auto list = std::make_shared<FileList>();
    list->loaded = true;

    // Keys are reduced to their leading digits, so "7" and "7b" share one slot and the later one
    // wins.
    if (auto* urls = root->getProperty (urlsKey).getDynamicObject())
        for (const auto& entry : urls->getProperties())
            list->urls[(int) leadingUnsigned (entry.name.toString())] = entry.value.toString().toStdString();

    for (const auto& element : *files)
    {
        const auto name = element.getProperty (nameKey, {}).toString();
        // Stays 0 when the entry has no date; verifyFiles then skips the date comparison.
        juce::int64 mtime = 0;
        if (auto* object = element.getDynamicObject(); object != nullptr && object->hasProperty (mtimeKey))
            mtime = juce::Time::fromISO8601 (object->getProperty (mtimeKey).toString()).toMilliseconds();

        // Skipped before the number checks, so a bad size or checksum here does not refuse the
        // list.
        if (name.endsWithIgnoreCase (".nksf") || name.contains ("$nks_system$"))
            continue;

        const auto size = listedSize (element.getProperty (sizeKey, {}));
        if (! size.has_value())
        {
            productlog::write ("Refusing the file list: " + name + " has the size \""
                                   + juce::JSON::toString (element.getProperty (sizeKey, {}), true) + "\"",
                               productlog::error);
            return nullptr;
        }
        const auto crc = listedCrc (element.getProperty (crcKey, {}));
        if (! crc.has_value())
        {
            productlog::write ("Refusing the file list: " + name + " has the CRC-32C \""
                                   + juce::JSON::toString (element.getProperty (crcKey, {}), true) + "\"",
                               productlog::error);
            return nullptr;
        }
        list->files.emplace_back (name.toStdString(), *size, *crc, mtime).installer = isInstallerPath (name);
    }

    // The total is optional: without it, totalLength keeps what a new FileList starts with.
    if (root->hasProperty (totalKey))
    {
        const auto total = listedSize (root->getProperty (totalKey));
        if (! total.has_value())
        {
            productlog::write ("Refusing the file list: its total length is \""
                                   + juce::JSON::toString (root->getProperty (totalKey), true) + "\"",
                               productlog::error);
            return nullptr;
        }
        list->totalLength = *total;
    }

    return list;
}

} // namespace product
