#pragma once

#include "LogWatch.h"
#include "TestEnvironment.h"
#include "TestSystem.h"

#include <juce_core/juce_core.h>
#include <testing/TestService.h>

#include <string>

namespace TazuTest
{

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
