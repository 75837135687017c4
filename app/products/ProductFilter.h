#pragma once

#include "ProductInstance.h"

namespace product
{
/** The filter codes of ProductManager::applyFilter, as the content views hold them. */
struct Filter
{
    enum Code : int
    {
        owned = 0, // every product
        installed = 1, // installed, or installed with an update
        notInstalled = 2, // neither of those
        outdated = 3, // installed with an update
        busy = 4, // queued, downloading or verifying: the queue view's
        free = 5,
        isNew = 6 // bought less than newForDays days ago
    };
};

/** The sort codes of the content views' ordering. */
struct Sort
{
    enum Code : int
    {
        alphabetical = 1,
        purchaseDate = 2, // newest first
        releaseDate = 3, // newest first
        queueOrder = 4 // the queue view's
    };
};

/** How long a purchase counts as new. */
constexpr int newForDays = 31;

/** Bought less than newForDays days before now (a date in the future counts as new): the
    purchase date is read as year-month-day at local midnight; no date, or one with an
    impossible year, month or day, is never new. Pure. */
bool isNew (const Info& info, juce::Time now);

/** Whether the filter admits the product at the time now (the name search aside); a code
    outside the table admits nothing. Reads the product's atomics; any thread. */
bool admits (int filter, const Instance& product, juce::Time now);
} // namespace product
