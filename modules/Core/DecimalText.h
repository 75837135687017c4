#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Tazu
{

/** The leading decimal integer of a text as juce::String::getIntValue reads it (white
    space skipped, an optional sign, the digits up to the first other character, 0 when
    there are none), or nothing when that integer lies outside the type. JUCE reads with
    the C library's atoi and atoll, which need not handle a number beyond the type: glibc
    cuts strtol's result to int ("4294967297" reads as 1), Windows' gives INT_MAX, and
    atoll saturates. Text from files, replies and other processes is read through these
    instead. Callable from any thread. */
std::optional<int> leadingInt (const juce::String& text);
std::optional<juce::int64> leadingInt64 (const juce::String& text);

} // namespace Tazu
