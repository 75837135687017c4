#pragma once

#include "ProductFile.h"

#include <memory>

namespace product
{

/** Reads a file-list document (a service reply or a cached list). Only an object that
    holds a "files" array is a file list; anything else gives a null pointer, so an error
    reply never becomes an empty list. Entries for ".nksf" files and "$nks_system$" paths
    are left out. Pure; any thread. */
std::shared_ptr<FileList> readFileList (const juce::var& document);

/** An object that holds a "files" array. */
bool isFileListDocument (const juce::var& document);

/** Unsigned decimal conversion that stops at the first non-digit (no digits give 0). */
juce::uint32 leadingUnsigned (const juce::String& text);

} // namespace product
