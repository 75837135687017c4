#pragma once

#include "ElevatedFileOperations.h"

#include <juce_core/juce_core.h>

#include <initializer_list>

/** The lists an elevated file operation takes, written in place in a test. */
namespace TazuTest
{
inline juce::StringArray strings (std::initializer_list<juce::String> items)
{
    juce::StringArray out;
    for (const auto& item : items)
        out.add (item);
    return out;
}

inline juce::Array<ElevatedFileOperations::PathPair> pairs (std::initializer_list<ElevatedFileOperations::PathPair> items)
{
    juce::Array<ElevatedFileOperations::PathPair> out;
    for (const auto& item : items)
        out.add (item);
    return out;
}
} // namespace TazuTest
