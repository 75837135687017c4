/*
 * Writes a message to JUCE's current logger, its level indexing the tag table.
 */
#include "NetworkLog.h"

namespace Tazu
{

void networkLog (const juce::String& text, NetLogLevel level)
{
    static const char* const tags[] = { "DLOG", "LOG ", "INFO", "WARN", "ERR " };
    juce::Logger::writeToLog (juce::String (tags[(int) level]) + " - " + text);
}

} // namespace Tazu
