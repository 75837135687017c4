#pragma once

#include "TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <string>

namespace TazuTest
{

/** Log lines written from now on, for checks on what was (not) logged. */
class LogWatch
{
public:
    LogWatch();
    /** Lines logged since construction that contain the text. */
    int count (const juce::String& text) const;
    juce::String allText() const;

private:
    int start;
};

/** Sets an environment variable for the life of the object. */
class ScopedEnv
{
public:
    ScopedEnv (const char* name, const juce::String& value);
    ~ScopedEnv();

private:
    std::string name;
    bool had;
    std::string previous;
};

juce::URL rawUrl (const std::string& url);
std::string toStd (const juce::MemoryBlock& block);

} // namespace TazuTest
