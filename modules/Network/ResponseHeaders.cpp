/*
 * Turns header text into a table whose keys ignore case, one line at a time, joining the values of
 * a repeated key in their order of arrival.
 */
#include "ResponseHeaders.h"

namespace Tazu
{

juce::StringPairArray ResponseHeaders::parse (const juce::String& headerText)
{
    juce::StringPairArray result (true);

    for (auto& line : juce::StringArray::fromLines (headerText))
    {
        if (line.isEmpty())
            continue;

        // A line without the separator, such as "HTTP/1.1 200 OK", becomes a key with an empty
        // value.
        const auto split = line.indexOf (": ");
        const auto key = split < 0 ? line : line.substring (0, split);
        const auto value = split < 0 ? juce::String() : line.substring (split + 2);

        const auto previous = result.getValue (key, {});
        if (result.containsKey (key))
            result.set (key, previous + "," + value);
        else
            result.set (key, value);
    }
    return result;
}

} // namespace Tazu
