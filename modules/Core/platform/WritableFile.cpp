/*
 * Keeps track of whether a file is open and leaves the actual opening, writing and closing to the
 * platform's functions.
 */
#include "WritableFile.h"

namespace Tazu
{
WritableFile::~WritableFile()
{
    close();
}

FileError WritableFile::createNew (const juce::File& file)
{
    close();
    return openNew (file);
}

size_t WritableFile::write (const void* data, size_t n, FileError& error)
{
    error = FileError::none;
    if (! isOpen())
    {
        error = FileError::other;
        return 0;
    }
    return writeSome (data, n, error);
}

FileError WritableFile::close()
{
    if (! isOpen())
        return FileError::none;
    const auto closed = closeHandle();
    // Reset even after a failed close, so the handle is not closed twice.
    handle = invalid;
    return closed;
}
} // namespace Tazu
