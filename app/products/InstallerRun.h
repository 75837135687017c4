#pragma once

#include <juce_core/juce_core.h>

/** The command line of a product installer: the quoted path, " /verysilent /sp-" when
    silent, then a blank and the arguments when there are any. Pure. */
juce::String buildInstallerCommandLine (const juce::File& installer, bool silent, const juce::String& arguments);

enum class InstallerOutcome
{
    succeeded, // ended with exit code 0
    failed, // not started, or ended otherwise
    abandoned // still running when shouldStop said so; no longer waited for
};

/** Runs a downloaded installer and waits for it to end, or until shouldStop (asked every
    few milliseconds) gives true. It is started only when it exists and carries a valid
    code signature of the maker's key; it is then made executable for this user and
    started with the argument vector that Windows would give it for the command line (no
    shell). Blocks the calling thread; any thread. */
InstallerOutcome runInstaller (const juce::File& installer, bool silent, const juce::String& arguments, std::function<bool()> shouldStop = {});
