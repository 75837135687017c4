/*
 * Opens a URL with the user's default handler: the command is a shell verb and its target, and one
 * of any other length is refused.
 */
#include "UrlOpener.h"

#include "WindowsText.h"

#include <shellapi.h>

namespace Tazu::UrlOpener
{
juce::StringArray commandFor (const juce::String& url)
{
    return { "open", url };
}

bool run (const juce::StringArray& command)
{
    if (command.size() != 2)
        return false;
    const auto verb = windows::wide (command[0]);
    const auto target = windows::wide (command[1]);
    const auto result = (INT_PTR) ShellExecuteW (nullptr, verb.c_str(), target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return result > 32; // smaller values are errors
}
} // namespace Tazu::UrlOpener
