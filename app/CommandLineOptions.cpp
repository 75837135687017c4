/*
 * Reads the options in one pass and settles where the password comes from. parse never touches
 * standard input: it only records that source, and the caller then gets the text from
 * readPasswordLine.
 */
#include "CommandLineOptions.h"

#include <Utf8Text.h>

#include <istream>
#include <string>

namespace
{
bool isQuote (juce::juce_wchar c)
{
    return c == '"' || c == '\'';
}

/** Overwrites a buffer that held a secret before it is released. */
void wipe (std::string& secret)
{
    // Writing through volatile keeps the compiler from dropping the zeros as dead stores before
    // the clear.
    volatile char* p = secret.data();
    for (size_t i = 0; i < secret.size(); ++i)
        p[i] = 0;
    secret.clear();
}
} // namespace

juce::String CommandLineOptions::unquote (const juce::String& value)
{
    auto result = value;
    if (result.isNotEmpty() && isQuote (result[0]))
        result = result.substring (1);
    // Tested again because a lone quote character is already gone by now. The two ends need not
    // match: "ab' gives ab.
    if (result.isNotEmpty() && isQuote (result.getLastCharacter()))
        result = result.dropLastCharacters (1);
    return result;
}

CommandLineOptions CommandLineOptions::parse (const juce::StringArray& parameters, const juce::String& environmentPassword)
{
    CommandLineOptions options;

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& name = parameters[i];
        const bool hasValue = i + 1 < parameters.size();

        if (name == "--username" && hasValue)
            options.username = unquote (parameters[++i]);
        else if (name == "--password" && hasValue)
        {
            const auto value = parameters[++i];
            // Compared before unquoting, so a dash that still has quotes around it is the literal
            // password "-".
            if (value == "-")
            {
                options.password = {};
                options.passwordSource = PasswordSource::standardInput;
            }
            else
            {
                options.password = unquote (value);
                options.passwordSource = PasswordSource::argument;
            }
        }
        else if (name == "--install_all")
            options.unattended = true;
    }

    // The source is tested, not the text, so an explicitly empty "--password" still wins over the
    // environment. The environment value is taken without unquoting.
    if (options.passwordSource == PasswordSource::none && environmentPassword.isNotEmpty())
    {
        options.password = environmentPassword;
        options.passwordSource = PasswordSource::environment;
    }

    return options;
}

juce::String CommandLineOptions::readPasswordLine (std::istream& input)
{
    std::string line;
    std::getline (input, line);
    // getline removes only the line feed, so the carriage return of a CRLF line end would
    // otherwise become part of the password.
    if (! line.empty() && line.back() == '\r')
        line.pop_back();
    auto result = Tazu::Utf8Text::toString (line);
    // The text must be converted first, since wipe leaves line empty.
    wipe (line);
    return result;
}
