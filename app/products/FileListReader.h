#pragma once

#include "ProductFile.h"

#include <memory>
#include <optional>

namespace product
{

/** The largest size a listed file (or a whole list) may have: 16 TiB, beyond what a
    content file can be. */
constexpr juce::int64 maxListedBytes = (juce::int64) 1 << 44;

/** A listed "SIZE" or "total_length": a whole, non-negative number up to maxListedBytes. */
std::optional<juce::int64> listedSize (const juce::var& value);

/** A listed "CRC32C" as its low 32 bits. A number that is no whole number or lies beyond
    the 64-bit range has no such bits: nothing. Text and absent values convert as
    juce::var does (absent gives 0). */
std::optional<juce::uint32> listedCrc (const juce::var& value);

/** Reads a file-list document (a service reply or a cached list). Only an object that
    holds a "files" array is a file list; anything else gives a null pointer, so an error
    reply never becomes an empty list. A list with a size that is negative, fractional,
    not a number or beyond maxListedBytes, or with a CRC-32C that listedCrc refuses, is
    refused whole (null, and an ERR line). Entries for ".nksf" files and "$nks_system$" paths
    are left out. Pure; any thread. */
std::shared_ptr<FileList> readFileList (const juce::var& document);

/** An object that holds a "files" array. */
bool isFileListDocument (const juce::var& document);

/** Unsigned decimal conversion that stops at the first non-digit (no digits give 0). */
juce::uint32 leadingUnsigned (const juce::String& text);

} // namespace product
