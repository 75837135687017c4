#include "NetworkTestSupport.h"

#include <cstdlib>

namespace TazuTest
{

ScopedEnv::ScopedEnv (const char* n, const juce::String& value) : name (n)
{
    const char* old = std::getenv (n);
    had = old != nullptr;
    if (had)
        previous = old;
    setenv (n, value.toRawUTF8(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (had)
        setenv (name.c_str(), previous.c_str(), 1);
    else
        unsetenv (name.c_str());
}

juce::URL rawUrl (const std::string& url) { return juce::URL::createWithoutParsing (juce::String (url)); }

std::string toStd (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

} // namespace TazuTest
