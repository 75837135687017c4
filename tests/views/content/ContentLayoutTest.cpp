/*
 * Checks the ordering and the layout arithmetic of the content views on plain values, without
 * components or a service. The ordering tests compare bare names first, then whole entries, where
 * a date or queue position decides and the name settles equal dates. The layout tests map an item
 * index to a header or a card, turn item sizes into positions for a usable width, and find the
 * exact width at which one more card fits.
 */
#include "views/content/ContentLayout.h"
#include "views/content/ContentOrdering.h"

#include <gtest/gtest.h>

namespace
{
// Made from the character code because a juce::String built from a plain char literal expects
// ASCII.
const juce::String nbsp = juce::String::charToString (0xa0);

// The defaults leave the dates empty and the queue position at -1, so a case names only the keys
// that matter to it.
ContentOrdering::Entry entry (const juce::String& name, const std::string& bought = {}, const std::string& released = {}, int queue = -1)
{
    return { name, bought, released, queue };
}
} // namespace

TEST (ContentOrdering, NamesCompareNaturallyWithoutCaseAndWithNoBreakSpacesAsBlanks)
{
    struct Case
    {
        juce::String a, b;
        int sign;
    };
    // Runs of digits compare by value: "x 2" comes before "x 10" although the character 2 is
    // greater than 1, and 010 equals 10. In "Vol 9 Keys" against "Vol 10 Bass" the number decides
    // before the words are reached.
    const Case cases[] = {
        { "Pads x 2", "Pads x 10", -1 },
        { "Pads x 10", "Pads x 2", 1 },
        { "Pads x 010", "Pads x 10", 0 },
        { "pads", "PADS", 0 },
        { "Deep" + nbsp + "Pads", "Deep Pads", 0 },
        { "Deep" + nbsp + "Pads", "Deep Pad", 1 },
        { "Deep Pads", "DeepPads", -1 }, // a blank sorts before a letter
        { "Bass", "bass 2", -1 },
        { "Vol 9 Keys", "Vol 10 Bass", -1 },
        { "A1b", "a1B", 0 },
        { "", "A", -1 },
        { "Z", "a", 1 },
    };
    for (const auto& c : cases)
    {
        const auto result = ContentOrdering::compareNames (c.a, c.b);
        // Only the sign is compared, so compareNames may return a difference of any size.
        EXPECT_EQ ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST (ContentOrdering, EachSortCodeOrdersByItsKey)
{
    // Dates written year first sort as text in date order. Alpha and Aardvark share both dates, so
    // only the name can part them in the date sorts.
    const auto older = entry ("Alpha", "2024-01-01", "2023-05-05", 2);
    const auto newer = entry ("Beta", "2025-02-02", "2022-01-01", 0);
    const auto sameRelease = entry ("Aardvark", "2024-01-01", "2023-05-05", 1);

    struct Case
    {
        ContentOrdering::Entry a, b;
        int sort;
        bool before;
    };
    // Dates put the greater value first, but queue positions put the smaller first: Beta at 0
    // comes before Alpha at 2.
    const Case cases[] = {
        { older, newer, product::Sort::alphabetical, true },
        { newer, older, product::Sort::alphabetical, false },
        { newer, older, product::Sort::purchaseDate, true }, // the later purchase first
        { older, newer, product::Sort::purchaseDate, false },
        { older, newer, product::Sort::releaseDate, true }, // the later release first
        { sameRelease, older, product::Sort::releaseDate, true }, // equal dates: by name
        { older, sameRelease, product::Sort::releaseDate, false },
        { sameRelease, older, product::Sort::purchaseDate, true },
        { newer, older, product::Sort::queueOrder, true },
        { older, sameRelease, product::Sort::queueOrder, false },
        { entry ("B"), entry ("A"), 0, false }, // unknown codes sort by name
        { entry ("A"), entry ("A"), product::Sort::alphabetical, false }, // strict
    };
    // Equal entries must give false, since the standard sorting algorithms need a strict order.
    for (const auto& c : cases)
        EXPECT_EQ (ContentOrdering::comesBefore (c.a, c.b, c.sort), c.before)
            << c.a.name << " before " << c.b.name << " with sort " << c.sort;
}

TEST (ContentLayout, ItemCountsAndNumberingOfFamilyAndQueueViews)
{
    using Kind = ContentLayout::Kind;
    struct Case
    {
        bool queue;
        int plugins, expansions;
        bool hasExpansions;
        int count;
        std::vector<std::pair<Kind, int>> items;
    };
    // In a family view a plug-in is a header and cards count from the first expansion;
    // hasExpansions, not the number left after filtering, decides the second header. In the queue
    // view plug-ins are cards too, numbered in one run with the expansions: 1 + 1 + 2 = 4 items,
    // cards 0 to 2. Headers carry the list index -1.
    const Case cases[] = {
        { false, 1, 2, true, 4, { { Kind::pluginHeader, -1 }, { Kind::expansionsHeader, -1 }, { Kind::card, 0 }, { Kind::card, 1 } } },
        { false, 1, 0, true, 2, { { Kind::pluginHeader, -1 }, { Kind::expansionsHeader, -1 } } }, // all filtered out
        { false, 1, 0, false, 1, { { Kind::pluginHeader, -1 } } },
        { false, 0, 2, true, 3, { { Kind::expansionsHeader, -1 }, { Kind::card, 0 }, { Kind::card, 1 } } },
        { false, 0, 0, true, 1, { { Kind::expansionsHeader, -1 } } },
        { false, 0, 0, false, 0, {} },
        { true, 0, 0, false, 1, { { Kind::queueHeader, -1 } } },
        { true, 1, 2, true, 4, { { Kind::queueHeader, -1 }, { Kind::card, 0 }, { Kind::card, 1 }, { Kind::card, 2 } } },
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ (ContentLayout::numItems (c.queue, c.plugins, c.expansions, c.hasExpansions), c.count)
            << c.queue << " " << c.plugins << " " << c.expansions << " " << c.hasExpansions;
        for (int i = 0; i < c.count; ++i)
        {
            // itemAt is not given the number of expansions, so it cannot tell an index past the
            // end; the caller keeps i below numItems.
            const auto item = ContentLayout::itemAt (i, c.queue, c.plugins, c.hasExpansions);
            EXPECT_EQ (item.kind, c.items[(size_t) i].first) << "item " << i;
            EXPECT_EQ (item.listIndex, c.items[(size_t) i].second) << "item " << i;
        }
    }
}

TEST (ContentLayout, HeadersTakeARowAndCardsFlowAtTheirPitch)
{
    // A family view 900 wide: plug-in header, expansions header (pinned), five cards.
    const int usable = 900;
    // The margins are 56 on the left and 28 on the right: 900 - 84 = 816.
    const int headerWidth = ContentLayout::headerWidth (usable);
    ASSERT_EQ (headerWidth, 816);

    // After the width and height, the first flag marks a card, which may share a row, and the
    // second marks the pinned header.
    std::vector<ContentLayout::Item> items { { headerWidth, 232, false, false }, { headerWidth, 101, false, true } };
    for (int i = 0; i < 5; ++i)
        items.push_back ({ 137, 197, true, false });
    items.push_back ({ headerWidth, 40, false, false }); // a header after a row of cards

    const auto placement = ContentLayout::place (items, usable);
    // The card pitch is 137 + 35 = 172. A gap of 35 follows a header, but only 15 follows a row of
    // cards, and the last header starts a new row although the fifth card stands alone in its own.
    const std::vector<juce::Point<int>> expected {
        { 56, 0 }, // plug-in header
        { 56, 267 }, // 232 + 35
        { 56, 403 }, // 267 + 101 + 35
        { 228, 403 }, // pitch 172
        { 400, 403 },
        { 572, 403 }, // ends at 709; the next would end at 881 > 872
        { 56, 615 }, // 403 + 197 + 35 - 20
        { 56, 827 }, // after a row of cards: 615 + 197 + 15
    };
    EXPECT_EQ (placement.positions, expected);
    EXPECT_EQ (placement.stickyHeaderTop, 267);

    // The header is pinned at its own place until the visible area passes it.
    EXPECT_EQ (ContentLayout::pinnedHeaderY (0, 267), 267);
    // Both results are the greater of the visible top and the header's own top.
    EXPECT_EQ (ContentLayout::pinnedHeaderY (500, 267), 500);
}

TEST (ContentLayout, ARowHoldsAsManyCardsAsFitBeforeTheRightMargin)
{
    struct Case
    {
        int usable, perRow;
    };
    // n cards need 56 + 137 + (n - 1) x 172 <= usable - 28.
    const Case cases[] = { { 221, 1 }, { 220, 0 }, { 393, 2 }, { 392, 1 }, { 1253, 7 } };
    // The widths sit on the limit: two cards end at 56 + 137 + 172 = 365, which is 393 - 28, so
    // 392 holds one. Seven end at 1225 = 1253 - 28.
    for (const auto& c : cases)
    {
        // Eight cards are one more than the widest case holds, so every case has to wrap.
        const std::vector<ContentLayout::Item> cards (8, { 137, 197, true, false });
        const auto placement = ContentLayout::place (cards, c.usable);
        int firstRow = 0;
        while (firstRow < (int) cards.size() && placement.positions[(size_t) firstRow].y == placement.positions[0].y)
            ++firstRow;
        // A card that fits nowhere still gets a row of its own.
        EXPECT_EQ (firstRow, juce::jmax (1, c.perRow)) << "usable width " << c.usable;
    }
}
