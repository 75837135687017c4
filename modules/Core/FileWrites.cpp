/*
 * Writes whole files and creates folders, reporting success as a bool. Text is first encoded in
 * memory, then takes the same path as bytes: replacement through a sibling file, with the direct
 * overwrite as fallback.
 */
#include "FileWrites.h"

#include "platform/FileReplace.h"

#include <filesystem>

namespace Tazu
{

bool overwriteFileInPlace (const juce::File& file, const void* data, size_t size)
{
    juce::FileOutputStream out (file, 16384);
    if (! out.openedOk())
        return false;

    // A stream on an existing file starts at its end, so without this the data would be appended.
    out.setPosition (0);
    const bool written = size == 0 || out.write (data, size);
    out.flush();
    // Cuts at the current position: 4 bytes written over a 10-byte file leave 4.
    out.truncate();
    return written && out.getStatus().wasOk();
}

bool writeDataInPlace (const juce::File& file, const void* data, size_t size)
{
    switch (replaceFileContent (file, data, size))
    {
        case FileReplaceResult::replaced:
            return true;
        case FileReplaceResult::failed:
            // No fallback here, since overwriting could destroy the old content that is still
            // intact.
            return false;
        case FileReplaceResult::noSiblingFile:
            break;
    }
    return overwriteFileInPlace (file, data, size);
}

bool createFolders (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;
    std::error_code error;
    std::filesystem::create_directories (std::filesystem::u8path (folder.getFullPathName().toRawUTF8()), error);
    // The error code only keeps the call from throwing; the folder's presence decides.
    return folder.isDirectory();
}

bool writeDataInPlace (const juce::File& file, const juce::MemoryBlock& block)
{
    return writeDataInPlace (file, block.getData(), block.getSize());
}

bool writeTextInPlace (const juce::File& file, const juce::String& text, bool asUnicode, bool writeByteOrderMark, const char* lineFeed)
{
    juce::MemoryOutputStream bytes;
    if (! bytes.writeText (text, asUnicode, writeByteOrderMark, lineFeed))
        return false;
    return writeDataInPlace (file, bytes.getData(), bytes.getDataSize());
}

} // namespace Tazu
