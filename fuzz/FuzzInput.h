#pragma once

// What every fuzz target shares: the input as the program receives it.

#include <Logging.h>
#include <Utf8Text.h>
#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <iostream>

namespace TazuFuzz
{

/** The bytes as the program turns a reply or a file into text. */
inline juce::String textOf (const uint8_t* data, size_t size)
{
    return Tazu::Utf8Text::toString (data, size);
}

/** A private folder for the targets that read files, removed at exit. */
inline const juce::File& scratchFolder()
{
    static const juce::TemporaryFile folder ("tazu-fuzz");
    static const bool made = folder.getFile().createDirectory().wasOk();
    juce::ignoreUnused (made);
    return folder.getFile();
}

/** Keeps the log's lines from piling up over a long session and from the output (the
    log echoes every line to std::cerr; the sanitizers and libFuzzer report through the
    file descriptor and C's stderr, which stay open). Call once per input. */
inline void keepLogSmall()
{
    static int inputs = 0;
    static const bool muted = []
    {
        std::cerr.rdbuf (nullptr);
        return true;
    }();
    juce::ignoreUnused (muted);
    if (++inputs % 1000 == 0)
        Tazu::Logging::deleteInstance();
}

/** Splits the input at its first NUL bytes into up to count parts (the last one takes the
    rest), for targets that read more than one text. */
inline juce::Array<juce::MemoryBlock> partsOf (const uint8_t* data, size_t size, int count)
{
    juce::Array<juce::MemoryBlock> parts;
    size_t start = 0;
    for (size_t i = 0; i < size && parts.size() < count - 1; ++i)
        if (data[i] == 0)
        {
            parts.add (juce::MemoryBlock (data + start, i - start));
            start = i + 1;
        }
    parts.add (juce::MemoryBlock (data + start, size - start));
    while (parts.size() < count)
        parts.add ({});
    return parts;
}

inline juce::String textOf (const juce::MemoryBlock& block)
{
    return textOf (static_cast<const uint8_t*> (block.getData()), block.getSize());
}

} // namespace TazuFuzz
