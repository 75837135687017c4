#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

/** The orderings of a family's expansions. Pure; any thread. */
struct ContentOrdering
{
    enum Sort
    {
        alphabetical = 1,
        purchaseDate = 2,
        releaseDate = 3,
        queueOrder = 4
    };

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

    /** Whether a comes strictly before b under the sort code (anything but 2, 3, 4 sorts
        alphabetically). Dates: the later text first, equal dates by name. */
    static bool comesBefore (const Entry& a, const Entry& b, int sort);
};
