/*
 * Feeds one table of texts to leadingInt and leadingInt64. Text that does not begin with a number
 * reads as 0, while a number too large or too small for the type gives nullopt, so a caller can
 * tell the two apart.
 */
#include <DecimalText.h>

#include <gtest/gtest.h>

#include <limits>

using namespace Tazu;

TEST (DecimalText, ReadsAsGetIntValueDoesButRefusesWhatTheTypeCannotHold)
{
    // The minimums come from numeric_limits because C++ has no negative literals:
    // -9223372036854775808 would be a minus applied to a number that does not fit a signed 64-bit
    // type.
    constexpr auto intMin = std::numeric_limits<int>::min();
    constexpr auto int64Min = std::numeric_limits<juce::int64>::min();
    constexpr auto int64Max = std::numeric_limits<juce::int64>::max();
    const struct
    {
        const char* text;
        // The two columns differ where a value fits 64 bits but not int, as 2147483648 does:
        // nullopt here, the number itself below.
        std::optional<int> asInt;
        std::optional<juce::int64> asInt64;
    } cases[] = {
        // Read as getIntValue reads them.
        { "0", 0, 0 },
        { "42", 42, 42 },
        { "  \t-17 apples", -17, -17 },
        { "12abc", 12, 12 },
        { "", 0, 0 },
        { "-", 0, 0 },
        { "abc", 0, 0 },
        { "+5", 5, 5 },
        { "+-5", 0, 0 },
        { "007", 7, 7 },
        { "2147483647", 2147483647, 2147483647LL },
        { "-2147483648", intMin, -2147483648LL },
        // getIntValue (atoi) cut these to int: the first read as 1.
        { "4294967297", std::nullopt, 4294967297LL },
        { "2147483648", std::nullopt, 2147483648LL },
        { "-2147483649", std::nullopt, -2147483649LL },
        { "-6442450944", std::nullopt, -6442450944LL },
        { "9223372036854775807", std::nullopt, int64Max },
        { "-9223372036854775808", std::nullopt, int64Min },
        { "9223372036854775808", std::nullopt, std::nullopt },
        { "-9223372036854775809", std::nullopt, std::nullopt },
        { "18446744073709551617", std::nullopt, std::nullopt },
        { "000000000000000000000000000001", 1, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (leadingInt (c.text), c.asInt);
        EXPECT_EQ (leadingInt64 (c.text), c.asInt64);
    }
}
