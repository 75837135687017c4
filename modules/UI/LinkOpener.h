#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace Tazu::LinkOpener
{

/** Starts a program from an argument vector (no shell); true when it started. */
using Launcher = std::function<bool (const juce::StringArray& arguments)>;

/** True for an http or https URL with a host and no white space or control characters. */
bool isOpenableUrl (const juce::String& url);

/** Opens the URL in the default web browser (Linux "xdg-open", Windows the shell's "open")
    when it is openable;
    anything else is refused and logged (false). Any thread. */
bool openUrl (const juce::String& url);

/** Replaces the launcher (tests); an empty function restores the real one. */
void setLauncher (Launcher launcher);

} // namespace Tazu::LinkOpener
