#pragma once

#include <juce_core/juce_core.h>

/** The command line of a product installer: the quoted path, " /verysilent /sp-" when
    silent, then a blank and the arguments when there are any. Pure. */
juce::String buildInstallerCommandLine (const juce::File& installer, bool silent, const juce::String& arguments);

/** Runs a downloaded installer and waits for it without a time limit. It is started only
    when it exists and carries a valid code signature of the maker's key; it is then made
    executable for this user and started with the argument vector that Windows would give
    it for the command line (no shell). True when it ended with exit code 0. Blocks the
    calling thread; any thread. */
bool runInstaller (const juce::File& installer, bool silent, const juce::String& arguments);
