/*
 * Turns JSON text into juce::var trees and back, and converts single values to numbers or flags
 * with a fallback. Reading is a recursive descent over UTF-8 bytes: the parse methods share one
 * cursor, each leaves it just behind what it accepted, and the first failure ends the whole parse
 * with a message. Writing walks the tree recursively and appends to one byte string, passing the
 * indent down. The two directions fit together: whole doubles keep a decimal point so that they
 * are read back as doubles, and the empty member name survives both ways.
 */
#include "JsonText.h"

#include "DecimalText.h"
#include "Utf8Text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>

namespace Tazu
{

namespace
{
    //==============================================================================
    class Parser
    {
    public:
        explicit Parser (std::string_view textToParse) : text (textToParse) {}

        bool parseDocument (juce::var& result)
        {
            skipWhitespace();
            if (! parseValue (result, 0))
                return false;
            skipWhitespace();
            if (pos != text.size())
                return fail ("unexpected text after the value");
            return true;
        }

        // Stays empty until something fails; parseString also clears it when it gives up an
        // attempt to join two escapes.
        juce::String error;

    private:
        // Bounds the recursion of parseValue, and with it the stack that hostile or broken nesting
        // such as a long run of "[" can use.
        static constexpr int maxDepth = 512;

        bool fail (const char* what)
        {
            // Only the first message is kept, because the innermost method knows the exact place.
            // Its callers just return false, and the offset is counted in bytes of UTF-8, not in
            // characters.
            if (error.isEmpty())
                error = juce::String (what) + " at offset " + juce::String ((juce::int64) pos);
            return false;
        }

        bool atEnd() const { return pos >= text.size(); }
        // The '\0' at the end matches no character of the grammar, so callers can compare the
        // result without testing for the end first.
        char peek() const { return atEnd() ? '\0' : text[pos]; }

        void skipWhitespace()
        {
            while (! atEnd() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n'))
                ++pos;
        }

        // Looks only at the word itself. In "truex" the word is accepted, and the caller then
        // fails on the "x" because it is no separator. Near the end substr returns a shorter
        // piece, which cannot match.
        bool matchWord (std::string_view word)
        {
            if (text.substr (pos, word.size()) != word)
                return false;
            pos += word.size();
            return true;
        }

        // Chooses the method by the first character, which is enough to tell the kinds of JSON
        // value apart. The cursor must already be past any white space, and result is assigned
        // only when the value is complete.
        bool parseValue (juce::var& result, int depth)
        {
            // The outermost value has depth 0 and each array or object adds one, so a value inside
            // 512 containers is still read and one inside 513 is refused.
            if (depth > maxDepth)
                return fail ("nesting too deep");

            switch (peek())
            {
                case '{':
                    return parseObject (result, depth);
                case '[':
                    return parseArray (result, depth);
                case '"':
                {
                    juce::String s;
                    if (! parseString (s))
                        return false;
                    result = s;
                    return true;
                }
                case 't':
                    if (! matchWord ("true"))
                        return fail ("invalid literal");
                    result = true;
                    return true;
                case 'f':
                    if (! matchWord ("false"))
                        return fail ("invalid literal");
                    result = false;
                    return true;
                case 'n':
                    if (! matchWord ("null"))
                        return fail ("invalid literal");
                    result = juce::var();
                    return true;
                default:
                    if (peek() == '-' || (peek() >= '0' && peek() <= '9'))
                        return parseNumber (result);
                    return atEnd() ? fail ("unexpected end of text") : fail ("unexpected character");
            }
        }

        bool parseObject (juce::var& result, int depth)
        {
            ++pos; // '{'
            auto* object = new juce::DynamicObject();
            // The holder owns the object by reference count, so each early return below frees the
            // partly filled object. The raw pointer stays valid as long as the holder does.
            juce::var holder (object);
            skipWhitespace();

            if (peek() == '}')
            {
                ++pos;
                result = holder;
                return true;
            }

            for (;;)
            {
                skipWhitespace();
                // A comma leads back to this check, so a trailing comma as in {"a":1,} fails here:
                // "}" is not the start of a name. The empty object was handled before the loop.
                if (peek() != '"')
                    return fail ("expected a member name");

                juce::String name;
                if (! parseString (name))
                    return false;

                skipWhitespace();
                if (peek() != ':')
                    return fail ("expected ':'");
                ++pos;
                skipWhitespace();

                juce::var value;
                if (! parseValue (value, depth + 1))
                    return false;
                // A repeated name replaces the earlier value, so {"a":1,"a":2} gives 2. The empty
                // name needs the null Identifier, since JUCE asserts when an Identifier is built
                // from an empty string.
                object->setProperty (name.isEmpty() ? juce::Identifier() : juce::Identifier (name), value);

                skipWhitespace();
                if (peek() == ',')
                {
                    ++pos;
                    continue;
                }
                if (peek() == '}')
                {
                    ++pos;
                    result = holder;
                    return true;
                }
                return fail ("expected ',' or '}'");
            }
        }

        bool parseArray (juce::var& result, int depth)
        {
            ++pos; // '['
            juce::Array<juce::var> elements;
            skipWhitespace();

            if (peek() == ']')
            {
                ++pos;
                result = elements;
                return true;
            }

            for (;;)
            {
                skipWhitespace();
                juce::var value;
                // After a comma a value must follow, so "[1,]" fails here on the "]".
                if (! parseValue (value, depth + 1))
                    return false;
                elements.add (value);

                skipWhitespace();
                if (peek() == ',')
                {
                    ++pos;
                    continue;
                }
                if (peek() == ']')
                {
                    ++pos;
                    result = elements;
                    return true;
                }
                return fail ("expected ',' or ']'");
            }
        }

        bool readHex4 (juce::uint32& value)
        {
            // Checking for all four bytes at once lets the loop below read without testing for the
            // end.
            if (pos + 4 > text.size())
                return fail ("short unicode escape");
            value = 0;
            for (int i = 0; i < 4; ++i)
            {
                const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[pos++]);
                if (digit < 0)
                    return fail ("invalid unicode escape");
                // Each digit shifts the earlier ones up by four bits: "00e9" gives 0, 0, 0xe and
                // then 0xe9.
                value = (value << 4) | (juce::uint32) digit;
            }
            return true;
        }

        static void appendUtf8 (std::string& out, juce::uint32 c)
        {
            if (c == 0 || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
                c = 0xfffd; // juce::String cannot hold NUL or lone surrogates

            Utf8Text::appendCodePoint (out, c);
        }

        // Collects the content as raw bytes and converts it once at the end. Multi-byte UTF-8
        // characters pass through unchanged, as their bytes are all 0x80 or above and cannot be
        // mistaken for a quote or a backslash.
        bool parseString (juce::String& result)
        {
            ++pos; // opening quote
            std::string out;

            for (;;)
            {
                if (atEnd())
                    return fail ("unterminated string");

                const auto c = text[pos++];
                if (c == '"')
                    break;

                // The cast matters where char is signed: bytes from 0x80 up would be negative
                // there and count as control characters.
                if ((unsigned char) c < 0x20)
                {
                    // Steps back so that the reported offset is that of the control character
                    // itself.
                    --pos;
                    return fail ("control character in a string");
                }

                if (c != '\\')
                {
                    out += c;
                    continue;
                }

                if (atEnd())
                    return fail ("unterminated string");

                switch (text[pos++])
                {
                    case '"':
                        out += '"';
                        break;
                    case '\\':
                        out += '\\';
                        break;
                    case '/':
                        out += '/';
                        break;
                    case 'b':
                        out += '\b';
                        break;
                    case 'f':
                        out += '\f';
                        break;
                    case 'n':
                        out += '\n';
                        break;
                    case 'r':
                        out += '\r';
                        break;
                    case 't':
                        out += '\t';
                        break;
                    case 'u':
                    {
                        juce::uint32 code = 0;
                        if (! readHex4 (code))
                            return false;

                        if (code >= 0xd800 && code <= 0xdbff && text.substr (pos, 2) == "\\u")
                        {
                            const auto save = pos;
                            pos += 2;
                            juce::uint32 low = 0;
                            if (readHex4 (low) && low >= 0xdc00 && low <= 0xdfff)
                                code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                            else
                            {
                                error.clear();
                                pos = save;
                            }
                        }
                        appendUtf8 (out, code);
                        break;
                    }
                    default:
                        return fail ("invalid escape");
                }
            }

            // Member names and values alike: malformed UTF-8 from outside becomes U+FFFD here,
            // before any name reaches juce::Identifier's pool.
            result = Utf8Text::toString (out);
            return true;
        }

        // Walks over the number by the JSON grammar first and converts it afterwards, because
        // std::from_chars alone is more lenient: it also takes "01", "1." or "inf".
        bool parseNumber (juce::var& result)
        {
            const auto start = pos;
            bool isInteger = true;

            if (peek() == '-')
                ++pos;
            // A leading zero stands alone. In "01" the number ends after the "0", and the caller
            // then fails on the "1".
            if (peek() == '0')
                ++pos;
            else if (peek() >= '1' && peek() <= '9')
                while (peek() >= '0' && peek() <= '9')
                    ++pos;
            else
                return fail ("invalid number");

            if (peek() == '.')
            {
                isInteger = false;
                ++pos;
                if (! (peek() >= '0' && peek() <= '9'))
                    return fail ("invalid number");
                while (peek() >= '0' && peek() <= '9')
                    ++pos;
            }

            if (peek() == 'e' || peek() == 'E')
            {
                isInteger = false;
                ++pos;
                if (peek() == '+' || peek() == '-')
                    ++pos;
                if (! (peek() >= '0' && peek() <= '9'))
                    return fail ("invalid number");
                while (peek() >= '0' && peek() <= '9')
                    ++pos;
            }

            const auto* first = text.data() + start;
            const auto* last = text.data() + pos;

            // A number with a fraction or an exponent becomes a double even when its value is
            // whole, so "1e2" is the double 100. An integer too long for int64, such as
            // 9223372036854775808, leaves this block and is read as a double too.
            if (isInteger)
            {
                juce::int64 value = 0;
                const auto [end, ec] = std::from_chars (first, last, value);
                if (ec == std::errc() && end == last)
                {
                    // The smallest type that fits is chosen: 2147483647 becomes an int and
                    // 2147483648 an int64.
                    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
                        result = (int) value;
                    else
                        result = value;
                    return true;
                }
            }

            double value = 0;
            const auto [end, ec] = std::from_chars (first, last, value);
            if (end != last || (ec != std::errc() && ec != std::errc::result_out_of_range))
                return fail ("invalid number");
            // The same error code covers numbers too large and too small, so the text itself has
            // to tell which it was.
            if (ec == std::errc::result_out_of_range)
            {
                if (! isBelowSmallest (std::string_view (first, (size_t) (last - first))))
                {
                    // Back to the first character of the number, so that the message gives its
                    // start and not its end.
                    pos = start;
                    return fail ("number out of range");
                }
                value = *first == '-' ? -0.0 : 0.0; // too small for a double: it is zero
            }
            result = value;
            return true;
        }

        /** True when a number that a double cannot hold is too small rather than too large:
            its decimal exponent (of the first non-zero digit) is negative. */
        static bool isBelowSmallest (std::string_view number)
        {
            // Finds the power of ten of the first non-zero digit without computing the number.
            // "123.4e400" has three digits before the point, so 2 + 400 = 402, too large;
            // "0.001e-400" has two zeros after the point, so -3 - 400 = -403, too small.
            long long digitsBeforePoint = 0, leadingZerosAfterPoint = 0;
            bool seenNonZero = false, afterPoint = false;
            size_t i = 0;
            if (i < number.size() && number[i] == '-')
                ++i;
            for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i)
            {
                const auto c = number[i];
                if (c == '.')
                    afterPoint = true;
                else if (c != '0' || seenNonZero)
                {
                    if (! afterPoint)
                        ++digitsBeforePoint;
                    seenNonZero = true;
                }
                else if (afterPoint)
                    ++leadingZerosAfterPoint;
            }
            // With nothing but zeros the value is zero, whatever the exponent says.
            if (! seenNonZero)
                return true;

            long long exponent = 0;
            bool negative = false;
            if (i < number.size())
            {
                ++i;
                if (i < number.size() && (number[i] == '+' || number[i] == '-'))
                    negative = number[i++] == '-';
                // The cap keeps a very long exponent from overflowing the sum; at that size only
                // its sign still matters for numbers of ordinary length.
                for (; i < number.size(); ++i)
                    exponent = std::min (exponent * 10 + (number[i] - '0'), 1000000000ll);
            }
            const auto magnitude = (digitsBeforePoint > 0 ? digitsBeforePoint - 1 : -(leadingZerosAfterPoint + 1))
                                   + (negative ? -exponent : exponent);
            return magnitude < 0;
        }

        std::string_view text;
        size_t pos = 0;
    };

    //==============================================================================
    class Formatter
    {
    public:
        explicit Formatter (bool oneLine) : allOnOneLine (oneLine) {}

        // The indent is that of the line on which the value starts; arrays and objects add two for
        // their content and return to it for the closing bracket. A var without a JSON form, such
        // as void, a function or binary data, ends up as null.
        void write (const juce::var& value, int indent)
        {
            if (value.isBool())
                out += (bool) value ? "true" : "false";
            else if (value.isInt())
                out += std::to_string ((int) value);
            else if (value.isInt64())
                out += std::to_string ((juce::int64) value);
            else if (value.isDouble())
                writeDouble ((double) value);
            else if (value.isString())
                writeString (value.toString());
            else if (auto* array = value.getArray())
                writeArray (*array, indent);
            else if (auto* object = value.getDynamicObject())
                writeObject (*object, indent);
            else
                out += "null";
        }

        std::string out;

    private:
        void newLine (int indent)
        {
            // On one line nothing is written here; the space after each comma comes from the
            // separators in writeArray and writeObject.
            if (allOnOneLine)
                return;
            out += "\r\n";
            out.append ((size_t) indent, ' ');
        }

        void writeDouble (double value)
        {
            // JSON has no notation for infinity or NaN, so such a value comes back as void when
            // the text is read again.
            if (! std::isfinite (value))
            {
                out += "null";
                return;
            }

            char buffer[64];
            const auto shortest = std::to_chars (buffer, buffer + sizeof (buffer), value);
            std::string text (buffer, shortest.ptr);

            // Without the ".0" a double 3 would be written as "3", and parseNumber would return it
            // as an int.
            if (text.find_first_of ("e.") == std::string::npos)
            {
                out += text + ".0";
                return;
            }

            const auto dot = text.find ('.');
            // Cuts the tail that binary rounding leaves: 0.30000000000000004 has 17 decimals,
            // becomes "0.300000000000000" and then "0.3". The shortened text can therefore differ
            // from the value in its last bits. Texts with an exponent are left alone.
            if (text.find ('e') == std::string::npos && dot != std::string::npos && text.size() - dot - 1 > 15)
            {
                const auto fixed = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, 15);
                text.assign (buffer, fixed.ptr);
                while (text.back() == '0')
                    text.pop_back();
                // When all 15 decimals were zero, only the point is left: 1.0000000000000002
                // becomes "1." after the loop, and the zero makes it valid JSON again.
                if (text.back() == '.')
                    text += '0';
            }
            out += text;
        }

        void writeString (const juce::String& s)
        {
            out += '"';
            for (auto* p = s.toRawUTF8(); *p != 0; ++p)
            {
                // Unsigned, so that the bytes of multi-byte characters are 0x80 or above and reach
                // the output unchanged instead of being escaped as control characters.
                const auto c = (unsigned char) *p;
                switch (c)
                {
                    case '"':
                        out += "\\\"";
                        break;
                    case '\\':
                        out += "\\\\";
                        break;
                    case '\b':
                        out += "\\b";
                        break;
                    case '\f':
                        out += "\\f";
                        break;
                    case '\n':
                        out += "\\n";
                        break;
                    case '\r':
                        out += "\\r";
                        break;
                    case '\t':
                        out += "\\t";
                        break;
                    default:
                        if (c < 0x20)
                        {
                            char escape[8];
                            std::snprintf (escape, sizeof (escape), "\\u%04x", c);
                            out += escape;
                        }
                        else
                            out += (char) c;
                }
            }
            out += '"';
        }

        void writeArray (const juce::Array<juce::var>& array, int indent)
        {
            if (array.isEmpty())
            {
                out += "[]";
                return;
            }

            out += '[';
            for (int i = 0; i < array.size(); ++i)
            {
                newLine (indent + 2);
                write (array.getReference (i), indent + 2);
                // The comma goes before the line break, and the last element gets none, since JSON
                // allows no trailing comma.
                if (i < array.size() - 1)
                    out += allOnOneLine ? ", " : ",";
            }
            newLine (indent);
            out += ']';
        }

        void writeObject (juce::DynamicObject& object, int indent)
        {
            auto& properties = object.getProperties();
            if (properties.isEmpty())
            {
                out += "{}";
                return;
            }

            out += '{';
            for (int i = 0; i < properties.size(); ++i)
            {
                newLine (indent + 2);
                // The null Identifier gives an empty text, so the empty member name is written as
                // "" and parseJson reads it back to the same Identifier.
                writeString (properties.getName (i).toString());
                out += ": ";
                write (*properties.getVarPointerAt (i), indent + 2);
                if (i < properties.size() - 1)
                    out += allOnOneLine ? ", " : ",";
            }
            newLine (indent);
            out += '}';
        }

        bool allOnOneLine;
    };
} // namespace

bool parseJson (const juce::String& text, juce::var& result, juce::String* error)
{
    const auto* utf8 = text.toRawUTF8();
    // The parser only views the bytes held by text, which outlives it. For an empty text the first
    // peek already finds the end, and parsing fails at offset 0.
    Parser parser (std::string_view (utf8, std::strlen (utf8)));
    juce::var parsed;

    if (! parser.parseDocument (parsed))
    {
        result = juce::var();
        if (error != nullptr)
            *error = parser.error;
        return false;
    }

    // Assigned only now, so the caller never sees a partly read tree.
    result = parsed;
    return true;
}

juce::var parseJson (const juce::String& text)
{
    juce::var result;
    parseJson (text, result);
    return result;
}

int toIntOr (const juce::var& value, int fallback)
{
    if (value.isDouble())
    {
        const auto d = (double) value;
        // The limits lie one beyond the int range because the conversion cuts off the fraction:
        // 2147483647.9 still gives 2147483647, while 2147483648.0 gives the fallback.
        if (! (d > -2147483649.0 && d < 2147483648.0)) // NaN fails both
            return fallback;
    }
    else if (value.isInt64())
    {
        const auto i = (juce::int64) value;
        // An int64 of 4294967297 gives the fallback instead of losing its upper bits and becoming
        // 1.
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
            return fallback;
    }
    else if (value.isString())
        return leadingInt (value.toString()).value_or (fallback);
    // What remains needs no range check. A bool gives 0 or 1, and void gives 0, not the fallback,
    // so a caller that wants the fallback for an absent value has to supply it when looking the
    // value up.
    return (int) value;
}

juce::int64 toInt64Or (const juce::var& value, juce::int64 fallback)
{
    if (value.isDouble())
    {
        const auto d = (double) value;
        // Unlike in toIntOr the lower limit is included: -2^63 is exactly a double and no double
        // lies just below it with a fraction. The upper limit, 2^63, is the first double too
        // large; the largest int64 itself has no exact double. NaN fails the comparison.
        if (! (d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            return fallback;
    }
    else if (value.isString())
        return leadingInt64 (value.toString()).value_or (fallback);
    return (juce::int64) value;
}

bool toBoolOr (const juce::var& value, bool fallback)
{
    // Numbers need no range check here, since a test for non-zero is defined for all of them,
    // 1e300 included.
    if (! value.isString())
        return (bool) value;
    // As juce::var reads a text: a leading integer other than 0, "true" or "yes".
    const auto text = value.toString();
    const auto number = leadingInt (text);
    // Decided before the words are compared, so a text without a usable number gives the fallback.
    if (! number.has_value())
        return fallback;
    const auto word = text.trim();
    return *number != 0 || word.equalsIgnoreCase ("true") || word.equalsIgnoreCase ("yes");
}

juce::String toJsonText (const juce::var& value, bool allOnOneLine)
{
    Formatter formatter (allOnOneLine);
    // Starting at indent 0 puts the outermost closing bracket in the first column; no line end
    // follows it.
    formatter.write (value, 0);
    return juce::String::fromUTF8 (formatter.out.data(), (int) formatter.out.size());
}

} // namespace Tazu
