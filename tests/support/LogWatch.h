#pragma once

#include <Logging.h>

namespace TazuTest
{

/** Looks at the log lines written since it was made (header only: the suites that use it
    link the core layer themselves). */
class LogWatch
{
public:
    LogWatch() : start (Tazu::Logging::getInstance()->getEntries().size()) {}

    /** The lines logged since construction, of one level or (-1) of every level. */
    juce::StringArray lines (int level = -1) const
    {
        juce::StringArray result;
        const auto entries = Tazu::Logging::getInstance()->getEntries();
        for (int i = start; i < entries.size(); ++i)
            if (level < 0 || (int) entries.getReference (i).level == level)
                result.add (entries.getReference (i).text);
        return result;
    }

    /** Lines that are exactly the text. */
    int count (const juce::String& text, int level = -1) const
    {
        int n = 0;
        for (const auto& line : lines (level))
            n += line == text ? 1 : 0;
        return n;
    }

    /** Lines that contain the fragment. */
    int countContaining (const juce::String& fragment, int level = -1) const
    {
        int n = 0;
        for (const auto& line : lines (level))
            n += line.contains (fragment) ? 1 : 0;
        return n;
    }

    bool contains (const juce::String& fragment, int level = -1) const { return countContaining (fragment, level) > 0; }

    /** Every line since construction, one a line, for failure messages. */
    juce::String allText() const { return lines().joinIntoString ("\n"); }

private:
    int start;
};

} // namespace TazuTest

using TazuTest::LogWatch;
