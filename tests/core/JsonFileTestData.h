#pragma once

#include <JsonPath.h>
#include <juce_core/juce_core.h>

// What the settings-file tests write and read back.
namespace JsonFileTestData
{
inline juce::String bytesOf (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return juce::String::fromUTF8 ((const char*) block.getData(), (int) block.getSize());
}

/** A document of some 20 KB: 400 members of 40 characters. */
inline juce::var bigDocument()
{
    juce::var doc (new juce::DynamicObject());
    for (int i = 0; i < 400; ++i)
        Tazu::setValueAtPath (doc, "/key" + juce::String (i), juce::String::repeatedString ("v", 40));
    return doc;
}
} // namespace JsonFileTestData
