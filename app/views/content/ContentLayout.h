#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Where a content view puts its items, and which item is which: pure functions that the
    content area calls and that tests check by table. */
struct ContentLayout
{
    static constexpr int left = 56; // x of every row's first item
    static constexpr int rightMargin = 28; // a row ends at usable width - rightMargin
    static constexpr int headerInset = 84; // headers are usable width - headerInset wide
    static constexpr int gap = 35; // the grid's horizontal and vertical gap
    static constexpr int tileRowLift = 20; // a row after a row of cards starts this much higher
    static constexpr int minScrollExtra = 267; // a family view is at least grid height + this high

    /** One item as the layout sees it. */
    struct Item
    {
        int width = 0;
        int height = 0;
        bool isCard = false;
        bool isStickyHeader = false;
    };

    struct Placement
    {
        std::vector<juce::Point<int>> positions; // top-left corner of each item
        int stickyHeaderTop = 0; // y of the section header's place (0 without one)
    };

    /** Flows the items into rows inside the usable width (the viewport's width without the
        vertical scroll bar): cards side by side, wrapping before an item that would end
        right of usableWidth - rightMargin. */
    static Placement place (const std::vector<Item>& items, int usableWidth);

    /** Width of a header in a view of this usable width. */
    static int headerWidth (int usableWidth) { return juce::jmax (0, usableWidth - headerInset); }

    /** The pinned section header's y: its own place until the visible area's top passes it. */
    static int pinnedHeaderY (int visibleTop, int stickyHeaderTop) { return juce::jmax (visibleTop, stickyHeaderTop); }

    //==============================================================================
    enum class Kind
    {
        pluginHeader,
        expansionsHeader,
        queueHeader,
        card
    };

    /** What an item index stands for; for a card, which product of the view's lists. */
    struct ItemRef
    {
        Kind kind = Kind::card;
        int listIndex = -1; // card: index into expansionIds (family view) or plugins + expansions (queue view)
    };

    /** Number of grid items of a view. */
    static int numItems (bool queueMode, int numPlugins, int numExpansions, bool hasExpansions);

    /** The item at an index (family view: plug-in header, expansions header, cards; queue
        view: queue header, then the plug-ins and expansions as cards). */
    static ItemRef itemAt (int index, bool queueMode, int numPlugins, bool hasExpansions);
};
