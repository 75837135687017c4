/*
 * Decides the order of two products, by queue position or date where asked, and otherwise by name.
 * Equal dates fall through to the name comparison, which walks both names in step and treats a run
 * of digits as one number.
 */
#include "ContentOrdering.h"

namespace
{
juce::juce_wchar readAsBlank (juce::juce_wchar c)
{
    return c == 0xa0 ? (juce::juce_wchar) ' ' : c;
}
} // namespace

int ContentOrdering::compareNames (const juce::String& a, const juce::String& b)
{
    auto p = a.getCharPointer();
    auto q = b.getCharPointer();

    for (;;)
    {
        const auto c1 = readAsBlank (*p);
        const auto c2 = readAsBlank (*q);

        // A name that ends first sorts first, so "Bass" comes before "Bass 2".
        if (c1 == 0 || c2 == 0)
            return c1 == c2 ? 0 : (c1 == 0 ? -1 : 1);

        if (juce::CharacterFunctions::isDigit (c1) && juce::CharacterFunctions::isDigit (c2))
        {
            // Digit runs compare by value: skip leading zeros, then the longer run is
            // larger, and runs of one length compare digit by digit.
            while (*p == '0' && juce::CharacterFunctions::isDigit (p[1]))
                ++p;
            while (*q == '0' && juce::CharacterFunctions::isDigit (q[1]))
                ++q;

            auto endP = p, endQ = q;
            while (juce::CharacterFunctions::isDigit (*endP))
                ++endP;
            while (juce::CharacterFunctions::isDigit (*endQ))
                ++endQ;

            // Without leading zeros, more digits mean a larger number: "Kit 9" comes before "Kit
            // 010", as the runs left are "9" and "10".
            const auto lengthP = (int) (endP.getAddress() - p.getAddress());
            const auto lengthQ = (int) (endQ.getAddress() - q.getAddress());
            if (lengthP != lengthQ)
                return lengthP < lengthQ ? -1 : 1;

            // Comparing digit by digit avoids converting to an integer, so a very long run cannot
            // overflow. After equal runs both pointers stand behind the digits, and the outer loop
            // goes on from there.
            for (; p != endP; ++p, ++q)
                if (*p != *q)
                    return *p < *q ? -1 : 1;

            continue;
        }

        const auto l1 = juce::CharacterFunctions::toLowerCase (c1);
        const auto l2 = juce::CharacterFunctions::toLowerCase (c2);
        if (l1 != l2)
            return l1 < l2 ? -1 : 1;

        ++p;
        ++q;
    }
}

bool ContentOrdering::comesBefore (const Entry& a, const Entry& b, int sort)
{
    switch (sort)
    {
        case product::Sort::queueOrder:
            return a.queuePosition < b.queuePosition;
        case product::Sort::releaseDate:
            // Dates are compared as text, which matches time order only for formats such as
            // year-month-day. An empty date sorts last, since any other text is greater.
            if (a.releaseDate != b.releaseDate)
                return a.releaseDate > b.releaseDate;
            break;
        case product::Sort::purchaseDate:
            if (a.purchaseDate != b.purchaseDate)
                return a.purchaseDate > b.purchaseDate;
            break;
        default:
            break;
    }
    return compareNames (a.name, b.name) < 0;
}
