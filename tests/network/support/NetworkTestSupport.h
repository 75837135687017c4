#pragma once

#include "TestEnvironment.h"

#include <juce_core/juce_core.h>
#include <testing/TestService.h>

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

/** Options of the content service for one test: 127.0.0.1 only (its IPv6 listener can miss
    a stop that comes right after the start). */
inline TazuService::TestService::Options ipv4Only()
{
    TazuService::TestService::Options options;
    options.config.alsoIpv6 = false;
    return options;
}

juce::URL rawUrl (const std::string& url);
std::string toStd (const juce::MemoryBlock& block);

} // namespace TazuTest
