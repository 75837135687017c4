#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** Parses the header text of one response. Any thread. */
struct ResponseHeaders
{
    /** One entry per key (compared ignoring case); repeated keys are joined with ",".
        The key is the text before the first ": ", the value the text after it. */
    static juce::StringPairArray parse (const juce::String& headerText);
};

} // namespace Tazu
