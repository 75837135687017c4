/*
 * Checks product::isNew and product::admits against tables of cases. Both functions are handed the
 * current time, so the tests pass a fixed juce::Time and give the same answer on whatever day they
 * run. The first table derives its dates from that time; the second sets up a product instance
 * field by field and compares the full list of filter codes that admit it.
 */
#include <ProductFilter.h>

#include <gtest/gtest.h>

namespace
{
// A negative count gives a later date: -5 from 15 June 2026 yields "2026-06-20".
juce::String dateDaysBefore (juce::Time now, int days)
{
    return (now - juce::RelativeTime::days (days)).formatted ("%Y-%m-%d");
}
} // namespace

TEST (ProductFilter, IsNewForThirtyDaysAfterThePurchaseDay)
{
    // 15 June at 15:30. Thirty days back is 16 May, which by then is more than 30 times 24 hours
    // past its midnight, so the first case holds only if whole days are counted.
    const juce::Time today (2026, 5, 15, 15, 30, 0, 0, true);
    const auto thisMonth = today.formatted ("%Y-%m");
    struct Case
    {
        juce::String date;
        bool isNew;
    };
    const Case cases[] = {
        { dateDaysBefore (today, 30), true },
        { dateDaysBefore (today, 31), false },
        { dateDaysBefore (today, 0), true },
        { dateDaysBefore (today, -5), true }, // a date in the future counts as new
        { "", false },
        { "soon", false },
        { dateDaysBefore (today, 400), false },
        // Impossible dates are never new (the toolkit's time would roll them into a near day).
        { thisMonth + "-00", false },
        { thisMonth + "-32", false },
        { today.formatted ("%Y") + "-13-01", false },
        { today.formatted ("%Y") + "-00-10", false },
        { thisMonth, false },
    };
    for (const auto& c : cases)
    {
        product::Info info;
        info.paymentDate = c.date.toStdString();
        EXPECT_EQ (product::isNew (info, today), c.isNew) << "bought " << c.date << ", today " << today.toString (true, true);
    }
}

TEST (ProductFilter, EachCodeAdmitsItsProducts)
{
    using S = product::Instance::Status;
    using A = product::Instance::ProdAction;
    using F = product::Filter;
    const juce::Time today (2026, 5, 15, 12, 0, 0, 0, true); // 15 June (months count from 0)

    struct Case
    {
        const char* name;
        int status;
        int action;
        bool isFree;
        const char* paymentDate;
        std::vector<int> admittedBy;
    };
    const Case cases[] = {
        { "installed", S::installed, A::none, false, "2020-01-01", { F::owned, F::installed } },
        { "outdated", S::update, A::none, false, "", { F::owned, F::installed, F::outdated } },
        { "not installed, queued", S::download, A::queued, false, "", { F::owned, F::notInstalled, F::busy } },
        { "downloading", S::download, A::downloading, false, "", { F::owned, F::notInstalled, F::busy } },
        { "verifying", S::installed, A::verifying, false, "", { F::owned, F::installed, F::busy } },
        { "uninstalling", S::installed, A::uninstalling, false, "", { F::owned, F::installed } },
        { "free, incompatible", S::incompatible, A::none, true, "", { F::owned, F::notInstalled, F::free } },
        { "new", S::notAvailable, A::none, false, "2026-06-10", { F::owned, F::notInstalled, F::isNew } },
    };
    for (const auto& c : cases)
    {
        product::Instance instance;
        instance.status = c.status;
        instance.action = c.action;
        instance.info.isFree = c.isFree;
        instance.info.paymentDate = c.paymentDate;
        std::vector<int> admitted;
        // Codes are gathered in rising order, so admittedBy must list them that way. Ten codes are
        // tried while the table names seven, so at least three have to admit nothing.
        for (int code = -1; code <= 8; ++code)
            if (product::admits (code, instance, today))
                admitted.push_back (code);
        EXPECT_EQ (admitted, c.admittedBy) << c.name;
    }
}
