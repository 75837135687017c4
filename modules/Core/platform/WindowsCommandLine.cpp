/*
 * Turns a command line into arguments in one forward pass, and quotes a single argument so that
 * the same rules read it back unchanged. The program name is taken first under its own simpler
 * rules, then the loop builds one argument per round, with the index i carrying the position from
 * one step to the next.
 */
#include "WindowsCommandLine.h"

namespace Tazu
{
namespace
{
    bool isBlank (juce::juce_wchar c) { return c == ' ' || c == '\t'; }
} // namespace

juce::StringArray splitWindowsCommandLine (const juce::String& commandLine)
{
    juce::StringArray args;
    // UTF-32 makes one array element one character, so i can be checked against length().
    const auto* text = commandLine.toUTF32().getAddress();
    const auto length = (size_t) commandLine.length();
    size_t i = 0;

    // The program: no escapes, quotes only delimit.
    {
        juce::String program;
        if (length > 0 && text[0] == '"')
        {
            for (i = 1; i < length && text[i] != '"'; ++i)
                program += juce::String::charToString ((juce::juce_wchar) text[i]);
            // Without a closing quote i already equals length, and the program is the rest of the
            // line.
            if (i < length)
                ++i; // the closing quote
        }
        else
        {
            for (; i < length && ! isBlank ((juce::juce_wchar) text[i]); ++i)
                program += juce::String::charToString ((juce::juce_wchar) text[i]);
        }
        args.add (program);
    }

    for (;;)
    {
        while (i < length && isBlank ((juce::juce_wchar) text[i]))
            ++i;
        if (i >= length)
            break;

        // Added even if it stays empty, which is how "" becomes an empty argument.
        juce::String arg;
        bool quoted = false;

        while (i < length)
        {
            const auto c = (juce::juce_wchar) text[i];

            if (isBlank (c) && ! quoted)
                break;

            if (c == '\\')
            {
                size_t backslashes = 0;
                while (i < length && text[i] == '\\')
                {
                    ++backslashes;
                    ++i;
                }
                if (i < length && text[i] == '"')
                {
                    // Three backslashes and a quote give one backslash and a literal quote; four
                    // give two backslashes, and the quote then toggles.
                    arg += juce::String::repeatedString ("\\", (int) (backslashes / 2));
                    if (backslashes % 2 == 1)
                    {
                        arg += "\"";
                        ++i;
                    }
                    // an even count leaves the quote to toggle below
                }
                else
                {
                    arg += juce::String::repeatedString ("\\", (int) backslashes);
                }
                continue;
            }

            if (c == '"')
            {
                ++i;
                // For "a""b c" the doubled quote ends the quoting, so the blank after b separates:
                // the arguments are a"b and c.
                if (quoted && i < length && text[i] == '"')
                {
                    arg += "\"";
                    ++i;
                    quoted = false;
                }
                else
                {
                    quoted = ! quoted;
                }
                continue;
            }

            arg += juce::String::charToString (c);
            ++i;
        }

        args.add (arg);
    }

    return args;
}

juce::String quoteWindowsArgument (const juce::String& text)
{
    int trailing = 0;
    while (trailing < text.length() && text[text.length() - 1 - trailing] == '\\')
        ++trailing;
    return "\"" + text + juce::String::repeatedString ("\\", trailing) + "\"";
}
} // namespace Tazu
