/*
 * Fills a scrolling grid with headers and product cards and keeps it in step with the product
 * manager. A rebuild filters the products, collects their ids in two lists, sorts the expansions
 * and then tells the grid to update. The grid's callbacks read those same lists to count, create
 * and place the items, so the lists must be complete before the update. Product notifications
 * defer the rebuild, while resizing and changes in the expansions header run it at once. The
 * section header is pinned in a separate step, after the layout and on scrolling.
 */
#include "GUI_ContentArea.h"

#include "ContentDependencies.h"
#include "ContentLayout.h"
#include "ContentOrdering.h"
#include "GUI_ProductCard.h"

#include <algorithm>

namespace
{
/** Reuses existing when it is a T; otherwise disposes of it and makes a new one. */
template <typename T, typename Make>
T* reuseOrMake (juce::Component* existing, Make&& make, bool& made)
{
    // A null existing fails the cast and deleting null does nothing, so an empty slot just gets a
    // new component. After the delete the caller's old pointer is dangling; only the returned one
    // may be used.
    if (auto* reused = dynamic_cast<T*> (existing))
    {
        made = false;
        return reused;
    }
    delete existing;
    made = true;
    return make();
}
} // namespace

GUI_ContentArea::GUI_ContentArea (ProductManager& productManagerIn, ProgressFormatter& progressFormatterIn, Controller& controllerIn, Metadata& metadataIn, const juce::String& familyIn)
    : productManager (productManagerIn),
      progressFormatter (progressFormatterIn),
      controller (controllerIn),
      metadata (metadataIn),
      family (familyIn),
      iconLoader (productManagerIn, metadataIn)
{
    setTitle ("content");
    setDescription ("content");
    setFocusContainerType (FocusContainerType::focusContainer);

    grid.setWantsKeyboardFocus (false);
    // The layout subtracts the bar's width at all times, so a bar that hid itself would leave an
    // unused strip.
    grid.getVerticalScrollBar().setAutoHide (false);
    grid.getViewport()->setScrollBarThickness (scrollBarThickness);
    // The empty-queue text is painted by this component, beneath the grid, and shows only through
    // a transparent grid background.
    grid.setColour (Tazu::GridView::backgroundColourId, juce::Colours::transparentBlack);
    grid.horizontalGap = ContentLayout::gap;
    grid.verticalGap = ContentLayout::gap;
    grid.setModel (this);
    addAndMakeVisible (grid);

    productManager.addListener (this);
}

GUI_ContentArea::~GUI_ContentArea()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The grid outlives the members declared after it and calls its model while its
    // items go.
    grid.setModel (nullptr);
    // Waits only briefly for running icon jobs. The loader itself outlives the grid, which is
    // declared after it and therefore destroyed first.
    iconLoader.removeAllJobs();
    productManager.removeListener (this);
}

void GUI_ContentArea::setQueueMode (bool shouldBeQueue)
{
    JUCE_ASSERT_MESSAGE_THREAD
    queueMode = shouldBeQueue;
    if (queueMode)
        grid.getViewport()->getProperties().set ("fadeStart", queueFadeStart);
}

int GUI_ContentArea::getUsableWidth() const
{
    // The vertical scroll bar never hides itself.
    const auto* viewport = grid.getViewport();
    return juce::jmax (0, viewport->getWidth() - viewport->getScrollBarThickness());
}

//==============================================================================
juce::String GUI_ContentArea::getSearchText() const
{
    // The search text lives only in the header's box. Before that header exists, and in the queue
    // view with its different header type, the search is empty.
    if (auto* header = dynamic_cast<GUI_ExpHeader*> (stickyHeader.get()))
        return header->searchBox.getText();
    return {};
}

void GUI_ContentArea::rebuild()
{
    JUCE_ASSERT_MESSAGE_THREAD
    pendingRebuild.cancel();
    // This run also covers a rebuild postponed while the view was hidden, so showing the view
    // later need not repeat it.
    rebuildWhenShown = false;
    // Must run before the loop, which relies on product.visible reflecting this search and filter.
    productManager.applyFilter (getSearchText(), filter);

    pluginIds.clearQuick();
    expansionIds.clearQuick();
    hasExpansions = false;

    for (const auto id : productManager.getProductIds())
    {
        // With an empty family the name test below is skipped and products of every family pass.
        const auto& product = productManager.getProduct (id);
        const auto& info = product.info;

        // The view is named by the family key; a catalogue may name the family differently.
        if (family.isNotEmpty() && ! family.equalsIgnoreCase (juce::String (info.family))
            && ! family.equalsIgnoreCase (juce::String (info.familyName)))
            continue;

        if (info.category == "exp")
        {
            // Set even for an expansion the filter hides. Otherwise a search without hits would
            // remove the expansions header, and with it the search box needed to change the text.
            hasExpansions = true;
            if (product.visible)
                expansionIds.add (id);
        }
        else if (info.category == "main")
        {
            // A family view always shows its plug-in; the queue lists only busy ones.
            if (! queueMode || product.visible)
                pluginIds.add (id);
        }
    }

    sortExpansions();

    // While this flag is set, layout and scroll callbacks leave the section header alone, and one
    // pinning follows when the grid is done. Restoring the former value, not false, leaves that
    // last step to the outermost call if rebuilds nest.
    const bool wasRebuilding = rebuilding;
    rebuilding = true;
    grid.updateContent();
    grid.repaint();
    rebuilding = wasRebuilding;

    if (! wasRebuilding)
        pinStickyHeader();

    repaint(); // the empty-queue text
}

void GUI_ContentArea::sortExpansions()
{
    // The sort keys are gathered once per product, so the comparisons need no further product
    // lookups.
    std::vector<std::pair<int, ContentOrdering::Entry>> entries;
    entries.reserve ((size_t) expansionIds.size());

    for (const auto id : expansionIds)
    {
        const auto& info = productManager.getProduct (id).info;
        ContentOrdering::Entry entry { info.displayName, info.paymentDate, info.releaseDate, -1 };
        if (sort == ContentOrdering::queueOrder)
            entry.queuePosition = productManager.getQueuePosition (id);
        entries.emplace_back (id, std::move (entry));
    }

    // Names differing only in case compare as equal; the stable sort keeps such products in the
    // product manager's order, so they do not swap places between rebuilds.
    std::stable_sort (entries.begin(), entries.end(), [s = sort] (const auto& a, const auto& b)
                      { return ContentOrdering::comesBefore (a.second, b.second, s); });

    expansionIds.clearQuick();
    for (const auto& entry : entries)
        expansionIds.add (entry.first);
}

//==============================================================================
void GUI_ContentArea::paint (juce::Graphics& g)
{
    // In queue mode the header always counts as one item, so a count of 1 means that no product is
    // listed.
    if (! queueMode || getNumItems() != 1)
        return;

    g.setFont (fontFor (*this, 500, 14.0f));
    g.setColour (GuiPalette::primaryText);
    g.drawText ("The download queue is currently empty.", getLocalBounds(), juce::Justification::centred, true);
}

void GUI_ContentArea::resized()
{
    // The bounds come first because the rebuild takes the header widths and the row wrapping from
    // the grid's viewport.
    grid.setBounds (getLocalBounds());
    rebuild();
}

void GUI_ContentArea::visibilityChanged()
{
    // A hidden view's icons may be released; its cards ask again when drawn.
    iconLoader.setShown (isVisible());
    if (isVisible() && rebuildWhenShown)
        rebuild();
}

//==============================================================================
int GUI_ContentArea::getNumItems()
{
    return ContentLayout::numItems (queueMode, pluginIds.size(), expansionIds.size(), hasExpansions);
}

// Takes charge of existing: it is either returned for reuse or deleted, so the caller must carry
// on with the returned pointer alone.
juce::Component* GUI_ContentArea::refreshComponentForItem (int index, bool, juce::Component* existing)
{
    const auto item = ContentLayout::itemAt (index, queueMode, pluginIds.size(), hasExpansions);
    const int headerWidth = ContentLayout::headerWidth (getUsableWidth());
    bool made = false;

    switch (item.kind)
    {
        case ContentLayout::Kind::pluginHeader:
        {
            auto* header = reuseOrMake<GUI_PluginHeader> (
                existing, [this]
                { return new GUI_PluginHeader (controller, productManager, metadata); },
                made);
            pluginHeader = header;
            header->setSize (headerWidth, header->getHeight());
            header->setVisible (true);
            header->update (pluginIds);
            return header;
        }

        case ContentLayout::Kind::expansionsHeader:
        {
            auto* header = reuseOrMake<GUI_ExpHeader> (
                existing, [this]
                { return new GUI_ExpHeader (controller.getBehaviour(), productManager, progressFormatter); },
                made);
            // A reused header keeps its callbacks, so they are attached only to a new one.
            if (made)
            {
                // The header lives in the grid, which this content area owns.
                header->searchBox.onTextChanged = [this] (juce::String)
                { rebuild(); };
                header->onFilterChanged = [this] (int newFilter, int newSort)
                {
                    filter = newFilter;
                    sort = newSort;
                    rebuild();
                };
            }
            // Held as a weak reference, which turns null when the header is deleted; the search
            // and the pinning both check for that.
            stickyHeader = header;
            header->setSize (headerWidth, header->getHeight());
            header->setVisible (true);
            header->expansionIds = expansionIds;
            return header;
        }

        case ContentLayout::Kind::queueHeader:
        {
            auto* header = reuseOrMake<GUI_QueueHeader> (
                existing, [this]
                { return new GUI_QueueHeader (controller.getBehaviour(), productManager, progressFormatter); },
                made);
            stickyHeader = header;
            header->setSize (headerWidth, header->getHeight());
            header->setVisible (true);
            return header;
        }

        case ContentLayout::Kind::card:
        {
            int id = 0;
            // The queue's list index runs through the plug-ins first: with 2 plug-ins, index 1 is
            // the second plug-in and index 3 is expansionIds[1].
            if (queueMode)
                id = item.listIndex < pluginIds.size() ? pluginIds[item.listIndex] : expansionIds[item.listIndex - pluginIds.size()];
            else
                id = expansionIds[item.listIndex];

            auto* card = reuseOrMake<GUI_ProductCard> (
                existing, [this]
                { return new GUI_ProductCard (productManager, controller, iconLoader); },
                made);
            // A reused card may still show another product, so the id is set each time and not
            // only on new cards.
            card->setProduct (id);
            return card;
        }
    }

    delete existing;
    return nullptr;
}

bool GUI_ContentArea::layoutItems()
{
    auto* viewport = dynamic_cast<Tazu::GridView::GridViewport*> (grid.getViewport());
    if (viewport == nullptr)
        return false;

    std::vector<ContentLayout::Item> items;
    items.reserve ((size_t) viewport->getNumItems());
    for (int i = 0; i < viewport->getNumItems(); ++i)
    {
        const auto* wrapper = viewport->getItem (i);
        const auto* component = wrapper->getCustomComponent();
        // The header is recognised by comparing with stickyHeader, so refreshComponentForItem must
        // have set that before the layout. Without a match the header's own place is taken as y 0.
        items.push_back ({ wrapper->getWidth(), wrapper->getHeight(), dynamic_cast<const GUI_ProductCard*> (component) != nullptr, component != nullptr && component == stickyHeader.get() });
    }

    const auto placement = ContentLayout::place (items, getUsableWidth());
    for (int i = 0; i < viewport->getNumItems(); ++i)
        viewport->getItem (i)->setTopLeftPosition (placement.positions[(size_t) i]);

    stickyHeaderTop = placement.stickyHeaderTop;

    // The loop above has moved the section header back to its own place, so a view scrolled past
    // it needs the pinning again. During a rebuild this is left to the end of rebuild.
    if (! rebuilding)
        pinStickyHeader();
    return true;
}

std::optional<juce::Point<int>> GUI_ContentArea::getContentSize()
{
    juce::Point<int> size;
    if (auto* viewport = dynamic_cast<Tazu::GridView::GridViewport*> (grid.getViewport()))
        for (int i = 0; i < viewport->getNumItems(); ++i)
        {
            const auto bounds = viewport->getItem (i)->getBounds();
            size = { juce::jmax (size.x, bounds.getRight()), juce::jmax (size.y, bounds.getBottom()) };
        }

    // Keeps a family view scrollable when a search leaves few cards: with a grid 600 high the
    // content is at least 867 high.
    if (! queueMode && hasExpansions)
        size.y = juce::jmax (size.y, grid.getHeight() + ContentLayout::minScrollExtra);

    return size;
}

void GUI_ContentArea::gridWasScrolled()
{
    if (! rebuilding)
        pinStickyHeader();
}

void GUI_ContentArea::pinStickyHeader()
{
    auto* header = stickyHeader.get();
    if (header == nullptr)
        return;

    // The grid holds each component in a wrapper. The wrapper is what moves, since a header
    // shifted inside it would be clipped at the wrapper's edges.
    auto* wrapper = header->getParentComponent();
    if (wrapper == nullptr)
        return;

    const int visibleTop = grid.getViewport()->getViewPositionY();
    // With its own place at y 300, the header stays there while the view is scrolled to 200 and
    // moves to 450 when it is scrolled to 450.
    wrapper->setTopLeftPosition (wrapper->getX(), ContentLayout::pinnedHeaderY (visibleTop, stickyHeaderTop));
    wrapper->setVisible (true);

    // Drawn over the cards that scroll beneath it.
    if (auto* content = wrapper->getParentComponent(); content != nullptr && content->getChildComponent (content->getNumChildComponents() - 1) != wrapper)
        wrapper->toFront (false);
}

//==============================================================================
void GUI_ContentArea::productStateChanged (int)
{
    // With filter 0 no state change can change what is shown; the cards update themselves.
    if (filter != 0)
        requestRebuild();
}

void GUI_ContentArea::queueSizeChanged (int)
{
    if (queueMode)
        requestRebuild();
}

void GUI_ContentArea::requestRebuild()
{
    // Only a view hidden inside a parent waits for visibilityChanged; one without a parent still
    // gets its deferred rebuild, even when invisible.
    if (getParentComponent() != nullptr && ! isVisible())
        rebuildWhenShown = true;
    else
        pendingRebuild.trigger();
}
