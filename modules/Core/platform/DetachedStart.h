#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{
/** Starts a program from an argument vector (never through a shell) and lets it run on
    its own: it is not waited for, survives this process, has the null device as its
    standard streams and inherits none of this process's other open files. arguments[0]
    is the program's full path. True once the program has been started; false (with the
    reason in error) when it could not be. Any thread. */
bool startDetached (const juce::StringArray& arguments, juce::String& error);
} // namespace Tazu
