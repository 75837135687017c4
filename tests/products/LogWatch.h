/*
 * Lets a test ask about just the log lines written after a LogWatch was made: it remembers how
 * many entries there were and starts reading from that position on each call.
 */
#pragma once

#include <Logging.h>

/** Looks at the log lines written since it was made. */
class LogWatch
{
public:
    LogWatch() : start (Tazu::Logging::getInstance()->getEntries().size()) {}

    /* A negative level takes lines of any level; otherwise the level must match exactly, not
       merely be at least as severe. */
    juce::StringArray lines (int level = -1) const
    {
        juce::StringArray result;
        const auto entries = Tazu::Logging::getInstance()->getEntries();
        for (int i = start; i < entries.size(); ++i)
            if (level < 0 || (int) entries.getReference (i).level == level)
                result.add (entries.getReference (i).text);
        return result;
    }

    /* Counts lines equal to the whole text; contains() is the one for fragments. */
    int count (const juce::String& text, int level = -1) const
    {
        int n = 0;
        for (const auto& line : lines (level))
            if (line == text)
                ++n;
        return n;
    }

    bool contains (const juce::String& fragment, int level = -1) const
    {
        for (const auto& line : lines (level))
            if (line.contains (fragment))
                return true;
        return false;
    }

private:
    int start;
};
