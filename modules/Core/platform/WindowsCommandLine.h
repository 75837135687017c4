#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{
/** Splits a Windows command line into its argument vector as CommandLineToArgvW does:
    - the first argument (the program) runs to the next double quote when it starts with
      one, else to the first blank or tab, and knows no escapes;
    - the others are separated by blanks and tabs outside double quotes; a double quote
      toggles quoting and is dropped; inside quotes two double quotes give one literal
      quote and end the quoting;
    - 2n backslashes before a double quote give n backslashes (the quote then toggles),
      2n+1 give n backslashes and a literal quote; other backslashes are literal.
    An empty quoted pair is an empty argument. Pure; any thread. */
juce::StringArray splitWindowsCommandLine (const juce::String& commandLine);

/** The text in double quotes as one argument of such a command line: backslashes that
    would precede the closing quote are doubled. The text must not hold a double quote. */
juce::String quoteWindowsArgument (const juce::String& text);
} // namespace Tazu
