#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The temporary files a download writes beside its targets: "." + the target's name +
    "." + a number + ".tazu-part". A download killed midway (a crash, a power cut) leaves
    them behind; the next download or verification of the product removes them. Any
    thread. */
namespace downloadtemps
{
constexpr const char* suffix = ".tazu-part";

/** The temporary file for the target with this number. */
juce::File forTarget (const juce::File& target, juce::uint32 number);

/** True when the file is one of the target's temporary files (the exact pattern above). */
bool isTemporaryOf (const juce::File& file, const juce::File& target);

/** Removes the temporary files of these targets; with minAgeMs > 0 only those not
    written to for that long. Nothing else is touched, links included. Answers how many
    went. */
int removeStale (const std::vector<juce::File>& targets, juce::int64 minAgeMs);
} // namespace downloadtemps
