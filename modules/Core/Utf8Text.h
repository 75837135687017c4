#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

namespace Tazu
{

/** The one way bytes from outside (replies, files, headers, child processes) become a
    juce::String. JUCE's own conversions keep malformed UTF-8, which its string walking
    then reads past; these check every sequence instead.

    Each malformed sequence (a stray continuation byte, a sequence cut short, an overlong
    form, a surrogate, a code point above U+10FFFF) becomes one U+FFFD per maximal
    subpart, as Unicode recommends, and so does every NUL byte, which a juce::String cannot
    hold: the text after it is kept rather than cut off. Callable from any thread. */
namespace Utf8Text
{
    /** The text of these UTF-8 bytes; replaced, when given, receives the number of
        U+FFFD put in the place of malformed sequences and NUL bytes. */
    juce::String toString (const void* data, size_t size, size_t* replaced = nullptr);
    juce::String toString (std::string_view bytes, size_t* replaced = nullptr);
    juce::String toString (const juce::MemoryBlock& bytes, size_t* replaced = nullptr);

    /** The same for a NUL-terminated C string (nullptr gives the empty text). */
    juce::String fromCString (const char* text);

    /** The bytes with every malformed sequence and NUL replaced as above: valid UTF-8. */
    std::string repaired (std::string_view bytes, size_t* replaced = nullptr);

    /** Appends the UTF-8 form of a code point below U+110000 that is no surrogate. */
    void appendCodePoint (std::string& out, juce::uint32 codePoint);

    /** Length of the longest valid prefix: bytes.size() when the whole is valid UTF-8
        without NUL. */
    size_t validPrefixLength (std::string_view bytes) noexcept;

    /** Decodes the bytes of a text file as juce::File::loadFileAsString does (a UTF-8
        byte-order mark is skipped, UTF-16 with a byte-order mark is decoded, anything
        else is UTF-8), checking every sequence as above. */
    juce::String fromFileBytes (const void* data, size_t size, size_t* replaced = nullptr);

    /** The whole file read as text by fromFileBytes; a missing or unreadable file gives
        the empty text. */
    juce::String loadFile (const juce::File& file, size_t* replaced = nullptr);

    /** The rest of a stream read as text by fromFileBytes. */
    juce::String readStream (juce::InputStream& stream, size_t* replaced = nullptr);
} // namespace Utf8Text

} // namespace Tazu
