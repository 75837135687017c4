#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** Replaces a file's whole content with the text (UTF-8, or UTF-16 when asUnicode;
    lineFeed, when given, replaces every line end). The new content goes to a file
    beside the target that is then renamed over it, so a failed write leaves the old
    content; only where no file can be created in the folder is the target
    overwritten in place. Returns true when the whole content was written. */
bool writeTextInPlace (const juce::File& file,
                       const juce::String& text,
                       bool asUnicode = false,
                       bool writeByteOrderMark = false,
                       const char* lineFeed = nullptr);

/** The same for bytes; zero bytes leave an empty file. */
bool writeDataInPlace (const juce::File& file, const void* data, size_t size);
bool writeDataInPlace (const juce::File& file, const juce::MemoryBlock& block);

/** The in-place overwrite itself: opens the file (creating it), writes from position 0
    and truncates behind the new content. Used where no sibling file can be made. */
bool overwriteFileInPlace (const juce::File& file, const void* data, size_t size);

/** Makes the folder and whatever parents it lacks. Another thread or process may make the
    same folders meanwhile (on which juce::File::createDirectory fails): a folder found there
    is no failure. True when the folder exists afterwards. */
bool createFolders (const juce::File& folder);

} // namespace Tazu
