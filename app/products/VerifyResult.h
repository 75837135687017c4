#pragma once

#include <juce_core/juce_core.h>

namespace product
{

/** The outcome of checking a product's files. Missing files count in neither number. */
struct VerifyResult
{
    juce::int64 presentBytes = 0;
    int presentFiles = 0;
    int brokenFiles = 0;
};

} // namespace product
