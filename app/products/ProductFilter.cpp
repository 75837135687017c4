/*
 * Decides whether a product belongs in a view, from its status, its current action, its free flag
 * and its purchase date. The caller's time is handed through to the date test, so neither function
 * reads the clock.
 */
#include "ProductFilter.h"

namespace product
{
bool isNew (const Info& info, juce::Time now)
{
    // Fixed positions are read and the separators are not checked: yyyy at 0, mm at 5, dd at 8. An
    // empty text gives year 0 and is refused.
    const auto date = juce::String::fromUTF8 (info.paymentDate.c_str());
    const auto year = date.substring (0, 4).getIntValue();
    const auto month = date.substring (5, 7).getIntValue();
    const auto day = date.substring (8, 10).getIntValue();
    if (year <= 0 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;

    // juce::Time counts months from 0, so a stored month 03 is passed as 2.
    const juce::Time bought (year, month - 1, day, 0, 0, 0, 0, true);
    return now - bought < juce::RelativeTime::days (newForDays);
}

bool admits (int filter, const Instance& product, juce::Time now)
{
    const auto status = product.status.load();
    const auto action = product.action.load();
    const bool installed = status == Instance::installed || status == Instance::update;

    switch (filter)
    {
        case Filter::owned:
            return true;
        case Filter::installed:
            return installed;
        case Filter::notInstalled:
            return ! installed;
        case Filter::outdated:
            return status == Instance::update;
        case Filter::busy:
            return action == Instance::queued || action == Instance::downloading || action == Instance::verifying;
        case Filter::free:
            return product.info.isFree;
        case Filter::isNew:
            return isNew (product.info, now);
        default:
            return false;
    }
}
} // namespace product
