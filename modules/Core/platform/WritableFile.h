#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Tazu
{
/** Why a file operation failed, as far as callers tell causes apart. */
enum class FileError
{
    none,
    exists, ///< a new file's name is taken
    noSpace, ///< the volume (or the user's quota on it) is full
    other
};

/** A new file written from start to end: created only where no file is (mode 0644 less
    the umask; on Windows the folder's inherited access), not inherited by child
    processes, closed by the destructor. One thread per object. */
class WritableFile
{
public:
    WritableFile() = default;
    ~WritableFile();

    /** Creates the file; fails with exists when something is there. Closes an open one first. */
    FileError createNew (const juce::File& file);
    bool isOpen() const { return handle != invalid; }

    /** Writes up to n bytes: how many were written (more than 0), or 0 with the cause in error. */
    size_t write (const void* data, size_t n, FileError& error);

    /** The size of the open file as the file system has it. */
    std::optional<juce::int64> size() const;

    /** Sets the last modification time (ms since 1970) of the open file. */
    bool setModifiedTime (juce::int64 ms);

    /** Closes the file; a late write failure (full disk, lost volume) comes back here. */
    FileError close();

private:
    // The platform's halves (linux/, windows/): open is called with no file open, writeSome
    // and closeHandle with one open.
    FileError openNew (const juce::File& file);
    size_t writeSome (const void* data, size_t n, FileError& error);
    FileError closeHandle();

    static constexpr juce::pointer_sized_int invalid = -1;
    juce::pointer_sized_int handle = invalid;

    JUCE_DECLARE_NON_COPYABLE (WritableFile)
};

/** Puts the file at the target's name, replacing a file that is there (rename; MoveFileExW
    with MOVEFILE_REPLACE_EXISTING on Windows). Same volume only. Any thread. */
bool moveFileOver (const juce::File& file, const juce::File& target);
} // namespace Tazu
