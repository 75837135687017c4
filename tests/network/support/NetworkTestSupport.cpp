/*
 * Sets an environment variable for a scope and puts back what was there, and converts between
 * standard and JUCE types.
 */
#include "NetworkTestSupport.h"

#include "TestSandbox.h"

#include <cstdlib>

namespace TazuTest
{

ScopedEnv::ScopedEnv (const char* n, const juce::String& value) : name (n)
{
    const char* old = std::getenv (n);
    had = old != nullptr;
    // Copied before the change, since the pointer from getenv may not survive it.
    if (had)
        previous = old;
    setEnvironment (n, value.toRawUTF8());
}

ScopedEnv::~ScopedEnv()
{
    setEnvironment (name.c_str(), had ? previous.c_str() : nullptr);
}

juce::URL rawUrl (const std::string& url) { return juce::URL::createWithoutParsing (juce::String (url)); }

std::string toStd (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

} // namespace TazuTest
