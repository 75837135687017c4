/*
 * Checks and decodes text bytes before a juce::String is built from them. File and stream input
 * goes to fromFileBytes, which picks UTF-16 or UTF-8 by the byte-order mark; UTF-8 goes on to
 * toString, which converts bytes that are valid throughout directly and sends others through
 * repaired first. sequenceLength holds the rules for both the scan and the repair, so the two
 * agree on where a malformed sequence starts. No state is kept between calls.
 */
#include "Utf8Text.h"

namespace Tazu::Utf8Text
{

namespace
{
    constexpr char replacement[] = "\xef\xbf\xbd"; // U+FFFD

    /** Length of the well-formed sequence at p (1 to 4), or 0 when it is malformed;
        then subpart receives the length of its maximal subpart (at least 1). A NUL
        byte counts as malformed. */
    size_t sequenceLength (const unsigned char* p, size_t available, size_t& subpart) noexcept
    {
        const auto lead = p[0];
        subpart = 1;
        if (lead >= 0x01 && lead <= 0x7f)
            return 1;

        size_t length = 0;
        unsigned char low = 0x80, high = 0xbf; // allowed range of the second byte
        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            length = 3;
            if (lead == 0xe0)
                low = 0xa0; // no overlong forms
            else if (lead == 0xed)
                high = 0x9f; // no surrogates
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            length = 4;
            if (lead == 0xf0)
                low = 0x90;
            else if (lead == 0xf4)
                high = 0x8f; // nothing above U+10FFFF
        }
        else
            return 0; // NUL, a continuation byte, C0, C1 or F5 to FF

        // subpart grows with each accepted byte, so a failure reports just the bytes that fitted.
        // E2 82 41 fails at 41 with subpart 2: one U+FFFD, then 41 is read afresh. ED A0 80 fails
        // at A0 with subpart 1, and the two bytes after ED count as stray: three U+FFFD.
        for (size_t i = 1; i < length; ++i)
        {
            if (i >= available)
                return 0;
            const auto c = p[i];
            const auto lo = i == 1 ? low : (unsigned char) 0x80;
            const auto hi = i == 1 ? high : (unsigned char) 0xbf;
            if (c < lo || c > hi)
                return 0;
            subpart = i + 1;
        }
        subpart = length;
        return length;
    }

    juce::String fromValidUtf8 (const char* data, size_t size)
    {
        if (size == 0)
            return {};
        return juce::String (juce::CharPointer_UTF8 (data), juce::CharPointer_UTF8 (data + size));
    }

    juce::String fromUtf16 (const unsigned char* p, size_t size, bool bigEndian, size_t* replaced)
    {
        size_t count = 0;
        std::string out;
        // Two bytes of UTF-16 take at most three in UTF-8, hence one and a half times the size.
        out.reserve (size + size / 2);
        auto unit = [&] (size_t i) -> juce::uint32
        { return bigEndian ? (juce::uint32) ((p[i] << 8) | p[i + 1]) : (juce::uint32) ((p[i + 1] << 8) | p[i]); };

        size_t i = 0;
        for (; i + 1 < size; i += 2)
        {
            auto c = unit (i);
            // The i + 3 test keeps unit (i + 2) inside the buffer. A high surrogate without a low
            // one after it is replaced alone, and the next unit is decoded on its own.
            if (c >= 0xd800 && c <= 0xdbff && i + 3 < size && unit (i + 2) >= 0xdc00 && unit (i + 2) <= 0xdfff)
            {
                // D83D DE00 gives 0x10000 + (0x3d << 10) + 0x200 = 0x1f600.
                c = 0x10000 + ((c - 0xd800) << 10) + (unit (i + 2) - 0xdc00);
                i += 2;
            }
            else if (c == 0 || (c >= 0xd800 && c <= 0xdfff))
            {
                c = 0xfffd;
                ++count;
            }
            appendCodePoint (out, c);
        }
        if (i < size) // an odd byte at the end
        {
            out += replacement;
            ++count;
        }

        if (replaced != nullptr)
            *replaced = count;
        return fromValidUtf8 (out.data(), out.size());
    }
} // namespace

// The lead byte carries the top bits and each byte after it six more: U+20AC becomes E2 82 AC.
void appendCodePoint (std::string& out, juce::uint32 c)
{
    if (c < 0x80)
        out += (char) c;
    else if (c < 0x800)
    {
        out += (char) (0xc0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xe0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3f));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
}

size_t validPrefixLength (std::string_view bytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes.data());
    const auto size = bytes.size();
    size_t i = 0;
    while (i < size)
    {
        // Subtracting 1 wraps NUL round to 0xff, so one comparison turns away both NUL and 0x80
        // upwards; sequenceLength then judges them.
        if ((unsigned char) (p[i] - 1) < 0x7f) // 0x01 to 0x7f
        {
            ++i;
            continue;
        }
        size_t subpart = 0;
        const auto length = sequenceLength (p + i, size - i, subpart);
        if (length == 0)
            return i;
        i += length;
    }
    return size;
}

std::string repaired (std::string_view bytes, size_t* replaced)
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes.data());
    const auto size = bytes.size();
    size_t count = 0;

    // Everything before i is known to be valid and is copied in one go; the loop starts at the
    // first malformed sequence.
    auto i = validPrefixLength (bytes);
    std::string out (bytes.substr (0, i));
    if (i < size)
        out.reserve (size + 16);

    while (i < size)
    {
        size_t subpart = 0;
        const auto length = sequenceLength (p + i, size - i, subpart);
        if (length == 0)
        {
            out += replacement;
            ++count;
            // At least 1, so the loop always moves on.
            i += subpart;
            continue;
        }
        out.append (bytes.data() + i, length);
        i += length;
    }

    if (replaced != nullptr)
        *replaced = count;
    return out;
}

juce::String toString (const void* data, size_t size, size_t* replaced)
{
    // Set first, so that the early returns and the valid case report 0.
    if (replaced != nullptr)
        *replaced = 0;
    if (data == nullptr || size == 0)
        return {};

    const std::string_view bytes (static_cast<const char*> (data), size);
    if (validPrefixLength (bytes) == size)
        return fromValidUtf8 (bytes.data(), size);

    const auto fixed = repaired (bytes, replaced);
    return fromValidUtf8 (fixed.data(), fixed.size());
}

juce::String toString (std::string_view bytes, size_t* replaced) { return toString (bytes.data(), bytes.size(), replaced); }

juce::String toString (const juce::MemoryBlock& bytes, size_t* replaced)
{
    return toString (bytes.getData(), bytes.getSize(), replaced);
}

juce::String fromCString (const char* text)
{
    // Tested here because a std::string_view must not be built from nullptr.
    if (text == nullptr)
        return {};
    return toString (std::string_view (text));
}

juce::String fromFileBytes (const void* data, size_t size, size_t* replaced)
{
    if (replaced != nullptr)
        *replaced = 0;
    if (data == nullptr || size == 0)
        return {};

    const auto* p = static_cast<const unsigned char*> (data);
    // FF and FE occur in no valid UTF-8, so this test cannot claim such text. FE first means
    // big-endian.
    if (size >= 2 && ((p[0] == 0xff && p[1] == 0xfe) || (p[0] == 0xfe && p[1] == 0xff)))
        return fromUtf16 (p + 2, size - 2, p[0] == 0xfe, replaced);
    // The mark is itself valid UTF-8 and would otherwise stay in the text as U+FEFF.
    if (size >= 3 && p[0] == 0xef && p[1] == 0xbb && p[2] == 0xbf)
        return toString (p + 3, size - 3, replaced);
    return toString (p, size, replaced);
}

juce::String loadFile (const juce::File& file, size_t* replaced)
{
    if (replaced != nullptr)
        *replaced = 0;
    if (! file.existsAsFile())
        return {};
    // Read to the end rather than by the file's size: files under /proc report 0 bytes.
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};
    return readStream (in, replaced);
}

juce::String readStream (juce::InputStream& stream, size_t* replaced)
{
    juce::MemoryBlock bytes;
    // Starts at the stream's current position, so that is where a byte-order mark is looked for.
    stream.readIntoMemoryBlock (bytes);
    return fromFileBytes (bytes.getData(), bytes.getSize(), replaced);
}

} // namespace Tazu::Utf8Text
