#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Tazu
{

/** The leading decimal integer of a text as juce::String::getIntValue reads it (white
    space skipped, an optional minus, the digits up to the first other character, 0 when
    there are none), or nothing when that integer lies outside the type. JUCE's int reading
    wraps round for long digit strings and negates INT_MIN for "-2147483648", which is
    undefined; its int64 reading (atoll) gives the largest or smallest value instead,
    which the C library need not do. Text from files, replies and other processes is
    read through these instead. Callable from any thread. */
std::optional<int> leadingInt (const juce::String& text);
std::optional<juce::int64> leadingInt64 (const juce::String& text);

} // namespace Tazu
