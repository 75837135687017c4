/*
 * Parses a strict subset of XML from bytes into a tree of juce::XmlElement, within limits given by
 * the caller. SafeXmlReader::read checks the size and runs a Reader, which first validates every
 * character of the input and then moves a single cursor, p, through prolog, elements and trailing
 * comments. Each parsing method starts at p and leaves it behind what it consumed. Anything
 * unacceptable goes through refuse, which throws a Refusal with the byte offset; read turns that
 * into an error text, so a document is either complete or absent. Document types with declarations
 * are refused, which leaves the five predefined entities and character references as the ones that
 * can occur.
 */
#include "SafeXmlReader.h"

#include <Utf8Text.h>

#include <cstring>
#include <string>
#include <vector>

namespace Tazu
{

namespace
{
    /** Decodes one UTF-8 sequence at p (strictly: no overlong forms, no surrogates, nothing
        over U+10FFFF); -1 when it is not valid. Advances p past it. */
    juce::int64 decodeUtf8 (const unsigned char*& p, const unsigned char* end)
    {
        // The caller guarantees p < end. On failure p stays on the lead byte.
        const auto lead = *p;
        if (lead < 0x80)
            return *p++;

        int count = 0;
        juce::uint32 value = 0, minimum = 0;
        if ((lead & 0xe0) == 0xc0)
            count = 1, value = lead & 0x1fu, minimum = 0x80;
        else if ((lead & 0xf0) == 0xe0)
            count = 2, value = lead & 0x0fu, minimum = 0x800;
        else if ((lead & 0xf8) == 0xf0)
            count = 3, value = lead & 0x07u, minimum = 0x10000;
        else
            return -1;

        // The count bytes after the lead must all lie before end, or the loop would read past the
        // input.
        if (end - p <= count)
            return -1;
        for (int i = 1; i <= count; ++i)
        {
            if ((p[i] & 0xc0) != 0x80)
                return -1;
            value = (value << 6) | (p[i] & 0x3fu);
        }
        // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80. The valid pair C3 A9
        // gives (3 << 6) | 0x29 = 0xE9.
        if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return -1;
        p += count + 1;
        return value;
    }

    /** The characters XML 1.0 allows in a document. */
    bool isXmlChar (juce::int64 c)
    {
        return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
               || (c >= 0x10000 && c <= 0x10ffff);
    }

    // Inverse of decodeUtf8: 0xE9 becomes C3 A9. It does not check c, so callers pass values that
    // isXmlChar has accepted.
    void appendUtf8 (std::string& out, juce::uint32 c)
    {
        if (c < 0x80)
            out += (char) c;
        else if (c < 0x800)
            out += (char) (0xc0 | (c >> 6)), out += (char) (0x80 | (c & 0x3f));
        else if (c < 0x10000)
            out += (char) (0xe0 | (c >> 12)), out += (char) (0x80 | ((c >> 6) & 0x3f)), out += (char) (0x80 | (c & 0x3f));
        else
            out += (char) (0xf0 | (c >> 18)), out += (char) (0x80 | ((c >> 12) & 0x3f)),
                out += (char) (0x80 | ((c >> 6) & 0x3f)), out += (char) (0x80 | (c & 0x3f));
    }

    bool isSpace (unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    // Names are limited to ASCII; a byte of 0x80 or above ends a name or is refused as its start.
    bool isNameStart (unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
    bool isNameChar (unsigned char c) { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

    /** Text the reader has checked (valid UTF-8 of allowed characters) as a juce::String,
        through the program's one conversion of outside bytes. */
    juce::String textOf (const std::string& checkedUtf8)
    {
        return Utf8Text::toString (std::string_view (checkedUtf8));
    }

    // Thrown by Reader::refuse and caught in SafeXmlReader::read. Half-built elements are held by
    // unique_ptr, so unwinding frees them.
    struct Refusal
    {
        juce::String reason;
    };

    // Good for one read, since the cursor and the element count are not reset. It keeps pointers
    // to the data and a reference to the limits, so both must outlive it.
    class Reader
    {
    public:
        Reader (const unsigned char* data, size_t size, const SafeXmlReader::Limits& l)
            : start (data), p (data), end (data + size), limits (l)
        {
        }

        std::unique_ptr<juce::XmlElement> read()
        {
            // Checking everything first lets the later steps work on bytes: they split text at
            // ASCII characters, which never occur inside a multi-byte sequence.
            checkCharacters();
            if (end - p >= 3 && p[0] == 0xef && p[1] == 0xbb && p[2] == 0xbf)
                p += 3;

            // Prolog: an XML declaration first, then comments, instructions, one doctype.
            bool first = true, doctypeSeen = false;
            // first holds for one pass, so an XML declaration can come only before any other item.
            // A second doctype matches no branch, ends the loop and is refused below, as '!'
            // starts no name.
            for (;; first = false)
            {
                skipSpace();
                if (startsWith ("<?"))
                    skipInstruction (first);
                else if (startsWith ("<!--"))
                    skipComment();
                else if (startsWith ("<!DOCTYPE") && ! doctypeSeen)
                    skipDoctype(), doctypeSeen = true;
                else
                    break;
            }
            if (p == end || *p != '<' || end - p < 2 || ! isNameStart (p[1]))
                refuse ("no document element");

            auto document = readElements();

            // After the document element, comments, instructions and white space may follow;
            // anything else is refused as extra content.
            for (;;)
            {
                skipSpace();
                if (startsWith ("<?"))
                    skipInstruction (false);
                else if (startsWith ("<!--"))
                    skipComment();
                else
                    break;
            }
            if (p != end)
                refuse ("content after the document element");
            return document;
        }

        // Also meaningful after a refusal. The element that broke the limit is included, as it is
        // counted before the test.
        int elementCount() const { return elements; }

    private:
        // An element whose end tag has not been read yet. text gathers characters until a child or
        // the end tag turns them into a text node in children.
        struct Open
        {
            std::unique_ptr<juce::XmlElement> element;
            std::string name;
            std::vector<std::unique_ptr<juce::XmlElement>> children;
            std::string text;
        };

        // The offset reported is that of p, so p should stand at the offending place when this is
        // called. Being noreturn, it lets callers go on as if the condition held.
        [[noreturn]] void refuse (const char* what) const
        {
            throw Refusal { juce::String (what) + " at byte " + juce::String ((juce::int64) (p - start)) };
        }

        bool startsWith (const char* s) const
        {
            const auto n = std::strlen (s);
            return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
        }

        void checkCharacters()
        {
            for (auto q = start; q < end;)
            {
                const auto at = q;
                const auto c = decodeUtf8 (q, end);
                if (c < 0 || ! isXmlChar (c))
                {
                    // The scan uses its own pointer; p is moved here so that the error names the
                    // bad character's position.
                    p = at;
                    refuse (c < 0 ? "invalid UTF-8" : "a character XML does not allow");
                }
            }
        }

        void skipSpace()
        {
            while (p < end && isSpace (*p))
                ++p;
        }

        /** Moves past the next occurrence of terminator; refuses when there is none. */
        void skipPast (const char* terminator, const char* what)
        {
            // Comparing the remaining length with n first keeps memcmp inside the input. When
            // nothing is found, p has moved on, so the reported offset lies near the end of the
            // data instead of at the opening mark.
            const auto n = std::strlen (terminator);
            for (; (size_t) (end - p) >= n; ++p)
                if (std::memcmp (p, terminator, n) == 0)
                {
                    p += n;
                    return;
                }
            refuse (what);
        }

        std::string readName()
        {
            if (p == end || ! isNameStart (*p))
                refuse ("a name expected");
            const auto begin = p;
            while (p < end && isNameChar (*p))
                ++p;
            return std::string (reinterpret_cast<const char*> (begin), (size_t) (p - begin));
        }

        void skipInstruction (bool mayBeDeclaration)
        {
            p += 2;
            const auto target = readName();
            // The target is compared without regard to case, so "XML" is refused in later places
            // too.
            if (juce::String (target).equalsIgnoreCase ("xml") && ! mayBeDeclaration)
                refuse ("an XML declaration not at the start");
            // A name stops at the first character it cannot contain; that must be white space or
            // the closing mark.
            if (p < end && ! isSpace (*p) && ! startsWith ("?>"))
                refuse ("a malformed processing instruction");
            skipPast ("?>", "an unterminated processing instruction");
        }

        void skipComment()
        {
            p += 4;
            skipPast ("-->", "an unterminated comment");
        }

        void skipDoctype()
        {
            p += 9;
            // quote holds the open quotation mark, or 0 outside one, so a '>' inside a quoted
            // identifier does not end the doctype. Identifiers are skipped and nothing is loaded
            // from them.
            for (unsigned char quote = 0; p < end; ++p)
            {
                if (quote != 0)
                {
                    if (*p == quote)
                        quote = 0;
                }
                else if (*p == '"' || *p == '\'')
                    quote = *p;
                else if (*p == '[' || *p == '<')
                    refuse ("a document type with declarations");
                else if (*p == '>')
                {
                    ++p;
                    return;
                }
            }
            refuse ("an unterminated document type");
        }

        /** Reads an entity or character reference at '&' and appends what it stands for. */
        void readReference (std::string& out)
        {
            ++p;
            if (p < end && *p == '#')
            {
                ++p;
                const bool hex = p < end && *p == 'x';
                if (hex)
                    ++p;
                // The range test runs after every digit, so value is at most 0x10ffff before the
                // next multiplication and cannot overflow 32 bits. For "&#x41;" it goes 4, then 4
                // x 16 + 1 = 65, the letter A.
                juce::uint32 value = 0;
                int digits = 0;
                for (; p < end && *p != ';'; ++p, ++digits)
                {
                    const auto digit = juce::CharacterFunctions::getHexDigitValue (*p);
                    if (digit < 0 || (! hex && digit > 9))
                        refuse ("a malformed character reference");
                    value = value * (hex ? 16u : 10u) + (juce::uint32) digit;
                    if (value > 0x10ffff)
                        refuse ("a character reference out of range");
                }
                // XML's character rules hold for references as well, so "&#0;" is refused although
                // the document's bytes passed checkCharacters.
                if (p == end || digits == 0 || ! isXmlChar (value))
                    refuse ("a malformed character reference");
                ++p;
                appendUtf8 (out, value);
                return;
            }

            // The names include the semicolon, so "&ampx" does not match. The result is appended
            // as plain text and not read again: "&amp;lt;" yields "&lt;", not '<'.
            static const struct
            {
                const char* name;
                char value;
            } entities[] = { { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "quot;", '"' }, { "apos;", '\'' } };
            for (const auto& e : entities)
                if (startsWith (e.name))
                {
                    p += std::strlen (e.name);
                    out += e.value;
                    return;
                }
            refuse ("an unknown entity");
        }

        /** After the name of a start tag: its attributes up to ">" or "/>". True when the
            element is empty. */
        bool readAttributes (juce::XmlElement& element)
        {
            std::vector<std::string> names;
            for (;;)
            {
                // Taken before the space is skipped, because an attribute needs white space in
                // front while ">" and "/>" do not: a="1"b="2" is refused.
                const bool spaced = p < end && isSpace (*p);
                skipSpace();
                if (startsWith ("/>"))
                {
                    p += 2;
                    return true;
                }
                if (p < end && *p == '>')
                {
                    ++p;
                    return false;
                }
                if (! spaced)
                    refuse ("a malformed start tag");

                auto name = readName();
                // The linear search stays cheap because the limit below bounds the number of
                // names.
                for (const auto& n : names)
                    if (n == name)
                        refuse ("a duplicate attribute");
                if ((int) names.size() >= limits.maxAttributesPerElement)
                    refuse ("too many attributes");
                skipSpace();
                if (p == end || *p != '=')
                    refuse ("an attribute without a value");
                ++p;
                skipSpace();
                if (p == end || (*p != '"' && *p != '\''))
                    refuse ("an unquoted attribute value");

                // The value runs to the same kind of quote that opened it, so the other kind may
                // appear inside.
                const auto quote = *p++;
                std::string value;
                while (p < end && *p != quote)
                {
                    if (*p == '<')
                        refuse ("a '<' in an attribute value");
                    if (*p == '&')
                        readReference (value);
                    else
                        value += (char) *p++;
                }
                if (p == end)
                    refuse ("an unterminated attribute value");
                ++p;

                // The value consists of checked bytes cut at ASCII marks plus whole encoded
                // references, so it is still the valid UTF-8 that textOf requires.
                element.setAttribute (juce::Identifier (juce::String (name.data(), name.size())), textOf (value));
                names.push_back (std::move (name));
            }
        }

        // Reads a start tag with p at its '<'. name receives the tag name for matching the end
        // tag, and empty tells whether the element ended with "/>" and has no end tag.
        std::unique_ptr<juce::XmlElement> startElement (std::string& name, bool& empty)
        {
            ++p; // '<'
            name = readName();
            // Counting comes before the allocation, so an element over the limit is never created.
            if (++elements > limits.maxElements)
                refuse ("too many elements");
            auto element = std::make_unique<juce::XmlElement> (juce::String (name.data(), name.size()));
            empty = readAttributes (*element);
            return element;
        }

        // Turns gathered text into one node if it holds a character other than white space, and
        // then keeps its outer spaces too. Pure white space, such as indentation between tags, is
        // dropped.
        static void flushText (Open& open)
        {
            for (const auto c : open.text)
                if (! isSpace ((unsigned char) c))
                {
                    open.children.emplace_back (juce::XmlElement::createTextElement (textOf (open.text)));
                    break;
                }
            open.text.clear();
        }

        /** Children are collected and attached when their parent closes: prepending in
            reverse keeps the attaching linear (appending walks the list every time). */
        static std::unique_ptr<juce::XmlElement> close (Open& open)
        {
            flushText (open);
            // Children a, b, c are prepended as c, b, a and end up in document order. release
            // hands each one to its parent, which owns it from then on.
            for (auto i = open.children.size(); i-- > 0;)
                open.element->prependChildElement (open.children[i].release());
            return std::move (open.element);
        }

        // Keeps open elements on a vector instead of recursing, so deep nesting costs heap memory
        // and not call stack. Each pass handles one item at p for the innermost open element.
        std::unique_ptr<juce::XmlElement> readElements()
        {
            std::vector<Open> stack;
            std::string name;
            bool empty = false;
            auto rootElement = startElement (name, empty);
            if (empty)
                return rootElement;
            stack.push_back ({ std::move (rootElement), name, {}, {} });

            while (! stack.empty())
            {
                auto& top = stack.back();
                if (p == end)
                    refuse ("an unclosed element");

                if (*p == '&')
                {
                    readReference (top.text);
                }
                else if (*p != '<')
                {
                    // Line ends become a single '\n': in "a\r\nb" the '\r' is dropped and the '\n'
                    // follows by itself, while a lone '\r' is replaced.
                    for (; p < end && *p != '<' && *p != '&'; ++p)
                    {
                        if (*p != '\r')
                            top.text += (char) *p;
                        else if (p + 1 == end || p[1] != '\n')
                            top.text += '\n';
                    }
                }
                else if (startsWith ("</"))
                {
                    p += 2;
                    if (readName() != top.name)
                        refuse ("an end tag that does not match");
                    skipSpace();
                    if (p == end || *p != '>')
                        refuse ("a malformed end tag");
                    ++p;
                    // The element is moved out before pop_back destroys its entry; top must not be
                    // used after that.
                    auto finished = close (top);
                    stack.pop_back();
                    if (stack.empty())
                        return finished;
                    stack.back().children.push_back (std::move (finished));
                }
                else if (startsWith ("<!--"))
                {
                    // The gathered text is not flushed, so "ab<!-- x -->cd" becomes one text node,
                    // "abcd".
                    skipComment();
                }
                else if (startsWith ("<![CDATA["))
                {
                    p += 9;
                    const auto begin = p;
                    skipPast ("]]>", "an unterminated CDATA section");
                    // p stands behind "]]>", hence the 3. The content is copied without
                    // interpreting '&' or '<'.
                    top.text.append (reinterpret_cast<const char*> (begin), (size_t) (p - 3 - begin));
                }
                else if (startsWith ("<?"))
                {
                    skipInstruction (false);
                }
                else if (startsWith ("<!"))
                {
                    // This test has to come after those for comments and CDATA, which also begin
                    // with "<!".
                    refuse ("a declaration inside an element");
                }
                else
                {
                    // Flushing before the child is added keeps mixed content in order: "a<b/>c"
                    // gives text, element, text.
                    flushText (top);
                    // The stack size is the depth of the parent, so with a limit of 3 a child of
                    // the third open element is refused, even an empty one.
                    if ((int) stack.size() >= limits.maxDepth)
                        refuse ("elements nested too deep");
                    auto child = startElement (name, empty);
                    if (empty)
                    {
                        top.children.push_back (std::move (child));
                    }
                    else
                    {
                        stack.push_back ({ std::move (child), name, {}, {} }); // top is not used after this
                    }
                }
            }
            // The loop ends by returning the root or by refusing; this call tells the compiler
            // that no path falls off the end without a value.
            refuse ("an unclosed element");
        }

        const unsigned char* const start;
        const unsigned char* p;
        const unsigned char* const end;
        const SafeXmlReader::Limits& limits;
        int elements = 0;
    };
} // namespace

SafeXmlReader::Result SafeXmlReader::read (const void* data, size_t size, const Limits& limits)
{
    Result result;
    if (data == nullptr || size == 0)
    {
        result.error = "empty";
        return result;
    }
    // The size is tested before any byte is looked at, so the work done on oversized input is
    // constant.
    if (size > limits.maxBytes)
    {
        result.error = "larger than " + juce::String ((juce::int64) limits.maxBytes) + " bytes";
        return result;
    }

    Reader reader (static_cast<const unsigned char*> (data), size, limits);
    // Refusal is the one exception handled here; others, such as a failed allocation, reach the
    // caller. After a refusal the document was never assigned and stays empty.
    try
    {
        result.document = reader.read();
    }
    catch (const Refusal& refusal)
    {
        result.error = refusal.reason;
    }
    // Filled in for both outcomes, so a failed result still tells how many elements were started.
    result.elements = reader.elementCount();
    return result;
}

} // namespace Tazu
