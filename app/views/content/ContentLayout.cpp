/*
 * Computes where grid items go and which header or card an index stands for, from plain numbers
 * only. The placement walks the items once and tracks the lowest bottom edge of the current row,
 * which decides where the next row starts. The item count and the index mapping must follow the
 * same item order, so change them together.
 */
#include "ContentLayout.h"

ContentLayout::Placement ContentLayout::place (const std::vector<Item>& items, int usableWidth)
{
    Placement result;
    result.positions.reserve (items.size());

    int x = left, y = 0, rowBottom = 0;
    const Item* previous = nullptr;

    for (const auto& item : items)
    {
        if (x + item.width > usableWidth - rightMargin)
        {
            // The last item of the finished row decides the lift: after a card ending at y 300 the
            // next row starts at 315, after a header ending there at 335.
            y = rowBottom + gap - (previous != nullptr && previous->isCard ? tileRowLift : 0);
            x = left;
            rowBottom = 0;
        }

        if (item.isStickyHeader)
            result.stickyHeaderTop = y;

        result.positions.push_back ({ x, y });
        rowBottom = juce::jmax (rowBottom, y + item.height);
        x += item.width + gap;
        previous = &item;
    }

    return result;
}

int ContentLayout::numItems (bool queueMode, int numPlugins, int numExpansions, bool hasExpansions)
{
    if (queueMode)
        return 1 + numPlugins + numExpansions;

    // All plug-ins share one header, so 3 plug-ins and 5 expansions give 7 items: two headers and
    // five cards.
    if (numPlugins > 0)
        return hasExpansions ? numExpansions + 2 : 1;

    return hasExpansions ? numExpansions + 1 : 0;
}

ContentLayout::ItemRef ContentLayout::itemAt (int index, bool queueMode, int numPlugins, bool hasExpansions)
{
    if (queueMode)
        return index == 0 ? ItemRef { Kind::queueHeader, -1 } : ItemRef { Kind::card, index - 1 };

    // Without plug-ins the index shifts by one to skip their header: index 0 gives k = 1, the
    // expansions header, and index 1 gives k = 2, the first card.
    const int k = index + (numPlugins == 0 && hasExpansions ? 1 : 0);
    if (k == 0)
        return { Kind::pluginHeader, -1 };
    if (k == 1)
        return { Kind::expansionsHeader, -1 };
    return { Kind::card, k - 2 };
}
