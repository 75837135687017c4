/*
 * Prepares what a dialog shows and decides how its question is answered. The string helpers are
 * static and work on their arguments alone, while answer hands the chosen index to the caller's
 * callback.
 */
#include "DialogRequest.h"

void DialogRequest::answer (int index) const
{
    if (onResult)
    {
        auto callback = onResult; // the action may replace the request that holds it
        callback (index);
    }
}

juce::StringArray DialogRequest::splitButtons (const juce::String& buttons)
{
    juce::StringArray labels;
    if (buttons.isEmpty())
        return labels;

    int start = 0;
    for (;;)
    {
        const auto bar = buttons.indexOfChar (start, '|');
        // "Cancel|OK" gives a bar at 6 and then none, so two labels. A trailing "|" adds an empty
        // last label, which moves lastButtonIndex.
        labels.add (buttons.substring (start, bar < 0 ? buttons.length() : bar).trim());
        if (bar < 0)
            break;
        start = bar + 1;
    }
    return labels;
}

juce::String DialogRequest::substitute (const juce::String& message, const DialogSubstitutions& substitutions)
{
    // One pass over the message: replacement texts are never searched for placeholders.
    juce::String result;
    int position = 0;
    while (position < message.length())
    {
        const auto open = message.indexOfChar (position, '{');
        if (open < 0)
            break;
        const auto close = message.indexOfChar (open + 1, '}');
        if (close < 0)
            break;

        result << message.substring (position, open);
        const auto found = substitutions.find (message.substring (open + 1, close));
        if (found != substitutions.end())
        {
            result << found->second;
            position = close + 1;
        }
        else
        {
            // Only the brace is passed over, so a placeholder further in is still found:
            // "{a{name}" becomes "{a" followed by the value of name.
            result << "{";
            position = open + 1;
        }
    }
    // Adds the tail after the last placeholder, including an opening brace that is never closed.
    return result + message.substring (position);
}

bool DialogRequest::shouldSkip (const std::optional<juce::String>& settingKey, const Tazu::JsonFile& settings)
{
    if (! settingKey.has_value() || settingKey->isEmpty())
        return false;
    return ! settings.getBool (*settingKey, true);
}
