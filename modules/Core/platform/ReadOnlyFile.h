#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Tazu
{
/** A file opened for reading at given offsets (pread; ReadFile with an offset on Windows),
    so several threads may read one file at once through their own objects. The handle is
    not inherited by child processes. One thread per object. */
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile (const juce::File& file);
    ~ReadOnlyFile();

    bool isOpen() const { return handle != invalid; }

    /** The size when the open file is a regular file, else nothing. */
    std::optional<juce::int64> regularFileSize() const;

    /** Tells the system the file will be read from start to end. */
    void adviseSequential();

    /** Reads up to n bytes at the offset: the count read, 0 at the end, -1 on an error. */
    juce::int64 readAt (juce::int64 offset, void* buffer, size_t n);

private:
    static constexpr juce::pointer_sized_int invalid = -1;
    juce::pointer_sized_int handle = invalid;

    JUCE_DECLARE_NON_COPYABLE (ReadOnlyFile)
};
} // namespace Tazu
