/*
 * Strips comments from JSON text in one pass over its UTF-8 bytes, copying what is kept into a
 * buffer. A small state machine decides for each byte whether it is kept, so comment marks inside
 * strings survive.
 */
#include "JsonComments.h"

#include "Utf8Text.h"

#include <cstring>

namespace Tazu
{

juce::String stripJsonComments (const juce::String& text)
{
    if (! text.contains ("//") && ! text.contains ("/*"))
        return text;

    enum class State
    {
        normal,
        inString,
        lineComment,
        blockComment
    };

    const auto* in = text.toRawUTF8();
    const auto length = std::strlen (in);
    juce::MemoryBlock out;
    // Text is only ever removed, so the input length is enough for the result.
    out.ensureSize (length + 1);
    auto* kept = static_cast<char*> (out.getData());
    size_t count = 0;

    auto state = State::normal;
    bool escaped = false;

    for (size_t i = 0; i < length; ++i)
    {
        // Bytes of multi-byte UTF-8 characters are all above the ASCII range, so none is mistaken
        // for a quote, slash or star.
        const char c = in[i];
        const char next = i + 1 < length ? in[i + 1] : '\0';

        switch (state)
        {
            case State::normal:
                if (c == '"')
                {
                    kept[count++] = c;
                    escaped = false;
                    state = State::inString;
                }
                else if (c == '/' && next == '/')
                {
                    ++i;
                    state = State::lineComment;
                }
                else if (c == '/' && next == '*')
                {
                    ++i;
                    state = State::blockComment;
                }
                else
                    kept[count++] = c;
                break;

            case State::inString:
                kept[count++] = c;
                if (c == '"' && ! escaped)
                    state = State::normal;
                else
                    escaped = (c == '\\' && ! escaped);
                break;

            case State::lineComment:
                if (c == '\n')
                {
                    kept[count++] = c;
                    state = State::normal;
                }
                break;

            case State::blockComment:
                if (c == '*' && next == '/')
                {
                    ++i;
                    state = State::normal;
                }
                break;
        }
    }

    return Utf8Text::toString (kept, count);
}

} // namespace Tazu
