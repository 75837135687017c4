#pragma once

#include "GUI_IconLoader.h"

#include "products/ProductManager.h"

#include <DeferredCall.h>
#include <GridView.h>

class ProgressFormatter;
class Controller;
class Metadata;

/** The scrolling body of a family's view (plug-in header, expansions header, one card per
    shown expansion) and of the download-queue view (queue header, one card per queued
    product). It is the grid's model and places every item itself; the section header stays
    pinned to the top of the visible area while the cards scroll beneath it.

    Message thread only: listener calls, grid callbacks and header callbacks arrive there. */
class GUI_ContentArea : public juce::Component,
                        private Tazu::GridViewModel,
                        private ProductManager::Listener
{
public:
    static constexpr int scrollBarThickness = 12;
    static constexpr int queueFadeStart = 40; // the cards fade out under the queue header

    GUI_ContentArea (ProductManager& productManager, ProgressFormatter& progressFormatter, Controller& controller, Metadata& metadata, const juce::String& family);
    ~GUI_ContentArea() override;

    /** Marks the view as the download-queue view; does not rebuild. */
    void setQueueMode (bool shouldBeQueue);
    bool isQueueMode() const noexcept { return queueMode; }

    /** Recomputes the lists (search, filter, order) and refreshes the grid. */
    void rebuild();

    /** A product::Filter code, for ProductManager::applyFilter. */
    int filter = product::Filter::owned;
    /** A product::Sort code. */
    int sort = product::Sort::alphabetical;

    const juce::String& getFamily() const noexcept { return family; }
    const juce::Array<int>& getPluginIds() const noexcept { return pluginIds; }
    const juce::Array<int>& getExpansionIds() const noexcept { return expansionIds; }
    bool getHasExpansions() const noexcept { return hasExpansions; }
    Tazu::GridView& getGrid() noexcept { return grid; }
    GUI_IconLoader& getIconLoader() noexcept { return iconLoader; }
    /** The width the items are laid out in: the viewport's width without its scroll bar. */
    int getUsableWidth() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

    // Tazu::GridViewModel
    int getNumItems() override;
    juce::Component* refreshComponentForItem (int index, bool isSelected, juce::Component* existing) override;
    void gridWasScrolled() override;
    bool layoutItems() override;
    std::optional<juce::Point<int>> getContentSize() override;

    // ProductManager::Listener: what changes the shown lists rebuilds them on the next
    // message, once for a burst of notifications (queueing a family's products sends
    // hundreds); a view hidden in its parent rebuilds when it is shown again.
    void productStateChanged (int productId) override;
    void queueSizeChanged (int size) override;

private:
    void requestRebuild();

    juce::String getSearchText() const;
    void sortExpansions();
    void pinStickyHeader();

    ProductManager& productManager;
    ProgressFormatter& progressFormatter;
    Controller& controller;
    Metadata& metadata;
    juce::String family;
    bool queueMode = false;
    juce::Array<int> pluginIds;
    juce::Array<int> expansionIds;
    bool hasExpansions = false;
    GUI_IconLoader iconLoader;
    Tazu::GridView grid;
    int stickyHeaderTop = 0;
    bool rebuilding = false;
    juce::WeakReference<juce::Component> pluginHeader;
    juce::WeakReference<juce::Component> stickyHeader;
    bool rebuildWhenShown = false;
    Tazu::DeferredCall pendingRebuild { [this]
                                        { rebuild(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_ContentArea)
};
