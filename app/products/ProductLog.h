#pragma once

#include <juce_core/juce_core.h>

/** Log levels used by the product layer (the log's levels 2 to 4). */
namespace productlog
{
constexpr int info = 2;
constexpr int warn = 3;
constexpr int error = 4;

/** Hands one line to the process-wide log. Any thread. */
void write (const juce::String& text, int level);
} // namespace productlog
