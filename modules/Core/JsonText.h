#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** Parses JSON text (RFC 8259) into a juce::var: objects become DynamicObjects (the
    empty member name is the null Identifier), integers an int or int64 when they fit,
    other numbers a double. Unlike juce::JSON::parse in JUCE 7 it accepts the empty
    member name and joins UTF-16 surrogate pairs. Returns false and a void result for
    text that is not one complete JSON value (trailing text included); error, when
    given, receives a short description. Nesting deeper than 512 levels is refused, and
    so are control characters inside strings (they must be escaped) and numbers too
    large for a double (a number too small for one reads as zero). Text read from
    outside comes through Utf8Text, which turns a NUL byte into U+FFFD, so nothing after
    a NUL is ever ignored. */
bool parseJson (const juce::String& text, juce::var& result, juce::String* error = nullptr);

/** The same, returning void for text that does not parse. */
juce::var parseJson (const juce::String& text);

/** A parsed value as an int, int64 or bool, converted as juce::var converts it, except
    that a number that lies outside the target's range gives the fallback: a double that
    is not finite or too large (a settings or state file holding 1e300; its conversion
    would be undefined), an int64 beyond int, and a text whose leading integer the type
    cannot hold (juce::var reads a text with atoi and atoll, which need not handle it:
    glibc cuts "4294967297" to 1). */
int toIntOr (const juce::var& value, int fallback);
juce::int64 toInt64Or (const juce::var& value, juce::int64 fallback);
bool toBoolOr (const juce::var& value, bool fallback);

/** Writes a var as JSON. Multi-line: every member and element on its own line, two
    spaces of indent per level, "name": value, lines ended by CR LF. Strings are
    UTF-8 (only quote, backslash and control characters are escaped); doubles use the
    shortest text that reads back to the same value, with at most 15 decimal places
    (whole doubles keep ".0"); non-finite numbers, void and functions are null. */
juce::String toJsonText (const juce::var& value, bool allOnOneLine = false);

} // namespace Tazu
