/*
 * Gathers the digits in the unsigned counterpart of the type and tests the range before each step,
 * so nothing overflows on the way. Both public functions share this one template.
 */
#include "DecimalText.h"

#include <limits>

namespace Tazu
{

namespace
{
    template <typename Int>
    std::optional<Int> leading (const juce::String& text)
    {
        using Unsigned = std::make_unsigned_t<Int>;
        // The magnitude of the most negative value, one more than the largest.
        constexpr auto limit = (Unsigned) std::numeric_limits<Int>::max() + 1u;

        auto p = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *p == '-';
        if (negative || *p == '+')
            ++p;

        Unsigned magnitude = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
        {
            const auto digit = (Unsigned) (*p - '0');
            // For int the limit is 2147483648. After 214748364 a digit 8 is accepted, as
            // 2147483640 / 10 is 214748364, but a 9 is rejected.
            if (magnitude > (limit - digit) / 10u)
                return std::nullopt;
            magnitude = (Unsigned) (magnitude * 10u + digit);
        }

        if (! negative)
            return magnitude < limit ? std::optional<Int> ((Int) magnitude) : std::nullopt;
        // The lowest value has no positive counterpart in the type, so it is returned directly
        // instead of being negated.
        if (magnitude == limit)
            return std::numeric_limits<Int>::min();
        return (Int) - (Int) magnitude;
    }
} // namespace

std::optional<int> leadingInt (const juce::String& text)
{
    return leading<int> (text);
}

std::optional<juce::int64> leadingInt64 (const juce::String& text)
{
    return leading<juce::int64> (text);
}

} // namespace Tazu
