#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** Levels of the process-wide log as this layer uses them. */
enum class NetLogLevel
{
    dlog = 0,
    log = 1,
    info = 2,
    warn = 3,
    err = 4
};

/** Writes one line to the process-wide log; callable from any thread. Never give it
    a password, cookie value or token. */
void networkLog (const juce::String& text, NetLogLevel level);

} // namespace Tazu
