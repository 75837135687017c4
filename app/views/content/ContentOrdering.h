#pragma once

#include "products/ProductFilter.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

/** The orderings of a family's expansions. Pure; any thread. */
struct ContentOrdering
{
    /** What an ordering reads of a product. */
    struct Entry
    {
        juce::String name;
        std::string purchaseDate;
        std::string releaseDate;
        int queuePosition = -1;
    };

    /** Display names compared in natural order (digit runs by value), ignoring case, with
        every no-break space read as a blank: negative, 0 or positive. */
    static int compareNames (const juce::String& a, const juce::String& b);

    /** Whether a comes strictly before b under the product::Sort code (anything but purchase
        date, release date and queue order sorts alphabetically). Dates: the later text
        first, equal dates by name. */
    static bool comesBefore (const Entry& a, const Entry& b, int sort);
};
