#include "NetworkTestSupport.h"

#include <Logging.h>

#include <cstdlib>

namespace TazuTest
{

LogWatch::LogWatch() : start (Tazu::Logging::getInstance()->getEntries().size()) {}

int LogWatch::count (const juce::String& text) const
{
    auto entries = Tazu::Logging::getInstance()->getEntries();
    int n = 0;
    for (int i = start; i < entries.size(); ++i)
        if (entries.getReference (i).text.contains (text))
            ++n;
    return n;
}

juce::String LogWatch::allText() const
{
    auto entries = Tazu::Logging::getInstance()->getEntries();
    juce::String text;
    for (int i = start; i < entries.size(); ++i)
        text << entries.getReference (i).text << "\n";
    return text;
}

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
