// Versions and sizes as the probes read and show them: text only, the same on every system.

#include "SystemProbes.h"

#include <gtest/gtest.h>

using namespace Tazu;

TEST (SystemProbes, ParseVersion)
{
    // Each of the first four parts is shifted to its own byte, from the top: 3.1.8 gives 03, 01,
    // 08, 00. Reading ends at the first part that is not a number. A part above 255 is not
    // clipped: 300 is 0x12C, and its upper bit falls onto the major byte, where it merges with the
    // 1.
    const std::pair<const char*, juce::uint32> cases[] = {
        { "1.2", 0x01020000u },
        { "1.2.0", 0x01020000u },
        { "1.2.3.4.5", 0x01020304u },
        { "1-2", 0x01020000u },
        { "1.x", 0x01000000u },
        { "1.", 0x01000000u },
        { "ver1.2", 0u },
        { "", 0u },
        { "1.300", 0x012C0000u },
        { "3.1.8", 0x03010800u },
        { " 2.5", 0x02050000u },
        { "1.x.5", 0x01000000u },
    };
    for (const auto& [text, packed] : cases)
        EXPECT_EQ (parseVersion (text), packed) << text;
}

TEST (SystemProbes, CompareVersionsAsWholeNumbers)
{
    struct Case
    {
        const char* a;
        const char* b;
        int sign; // of compareVersions: > 0 when b is newer
    };
    // The parts are compared as numbers, not in packed form. Packed, 1.256 would equal 1.0, since
    // 256 spills into the major byte; here it is newer.
    const Case cases[] = {
        { "3.1.8", "3.1.10", 1 },
        { "1.2", "1.2.0", 0 },
        { "1.45", "1.300", 1 },
        { "1.300", "1.45", -1 },
        { "1.0", "200.0", 1 },
        { "200.0", "1.0", -1 },
        { "1.0.0", "129.0.0", 1 },
        { "2.0", "1.99.99", -1 },
        { "1.2.3.4", "1.2.3.5", 1 },
        { "", "0.0.1", 1 },
        { "1-2", "1.2", 0 },
        { "1.256", "1.0", -1 },
    };
    for (const auto& c : cases)
    {
        const auto result = compareVersions (c.a, c.b);
        EXPECT_EQ ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST (SystemProbes, FormatSize)
{
    struct Case
    {
        juce::int64 value;
        int decimals;
        bool drop;
        const char* expected;
    };
    // The unit is picked before the number is rounded: 999999 is below a million, so it stays in
    // kB and shows as 1000. Below 1000 there is no unit, but the blank remains.
    const Case cases[] = {
        { 1536000, 1, true, "1.5 MB" },
        { 2000000000, 1, true, "2 GB" },
        { 999, 1, true, "999 " },
        { 1236000, 2, false, "1.23 MB" },
        { 1999999, 2, false, "2.00 MB" },
        { -1536000, 1, true, "-1.5 MB" },
        { 0, 1, true, "0 " },
        { 2000000000, 1, false, "2.0 GB" },
        { 1000, 1, true, "1 kB" },
        { 999999, 1, true, "1000 kB" },
        { 1500, 0, false, "1 kB" },
        { 3000000000000000LL, 1, true, "3 PB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatSize (c.value, 1000, c.decimals, c.drop), juce::String (c.expected)) << c.value;
}
