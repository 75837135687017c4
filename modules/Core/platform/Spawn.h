#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace Tazu
{

/** How spawnProgram starts a child. */
struct SpawnOptions
{
    bool searchPath = false; // look the program up along PATH (else arguments[0] is a full path)
    bool nullOutput = true; // standard output to /dev/null
    bool nullErrors = true; // standard error to /dev/null
};

/** Starts a program from an argument vector, never through a shell. The child gets
    /dev/null as standard input, default signal handling with an empty mask, and none of
    this process's files beyond the standard streams (a child may outlive us and must not
    hold our locks). Returns the child's process id, or -errno when it could not start.
    The caller reaps it (Linux; Windows needs no reaping). Any thread. */
pid_t spawnProgram (const juce::StringArray& arguments, const SpawnOptions& options = {});

} // namespace Tazu
