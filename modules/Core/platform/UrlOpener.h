#pragma once

#include <juce_core/juce_core.h>

namespace Tazu::UrlOpener
{
/** How the desktop opens a URL with its default handler: {"xdg-open", url} on Linux,
    {"open", url} on Windows (the shell's verb). */
juce::StringArray commandFor (const juce::String& url);

/** Runs such a command without waiting: on Linux the program found along PATH, with no
    files of ours and reaped in the background; on Windows ShellExecuteW with the verb.
    True when it started. Any thread. */
bool run (const juce::StringArray& command);
} // namespace Tazu::UrlOpener
