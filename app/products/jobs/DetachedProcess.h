#pragma once

#include <juce_core/juce_core.h>

/** Starts a program from an argument vector (never through a shell) and lets it run on
    its own: it is not waited for, survives this process, has /dev/null as its standard
    streams and inherits none of this process's other open files. Any thread. */
namespace DetachedProcess
{
/** arguments[0] is the program's full path. True once the program has been executed;
    false (with the reason in error) when it could not be started. */
bool start (const juce::StringArray& arguments, juce::String& error);
} // namespace DetachedProcess
