#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace Tazu
{

/** What a GridView shows: the item count, one component per item, and the
    callbacks through which clicks, keys, selection and scrolling reach the owner.
    The owner may place the item components itself (layoutItems) and fix the size
    of the scrolled content (getContentSize). Message thread only. */
class GridViewModel
{
public:
    virtual ~GridViewModel() = default;

    virtual int getNumItems() = 0;

    /** Returns the component for an item. Ownership of existing passes to the model,
        which returns it updated, returns another one (disposing of existing) or null. */
    virtual juce::Component* refreshComponentForItem (int index, bool isSelected, juce::Component* existing) = 0;

    virtual juce::String getNameForItem (int index);
    virtual bool isItemSelectable (int index);
    virtual void itemClicked (int index, const juce::MouseEvent&);
    virtual void itemDoubleClicked (int index, const juce::MouseEvent&);
    virtual void backgroundClicked (const juce::MouseEvent&);
    virtual void selectedItemsChanged (int lastSelectedItem);
    virtual void deleteKeyPressed (int lastSelectedItem);
    virtual void returnKeyPressed (int lastSelectedItem);
    virtual void gridWasScrolled();
    virtual juce::var getDragSourceDescription (const juce::SparseSet<int>& itemsToDrag);
    virtual bool mayDragToExternalWindows();
    virtual juce::String getTooltipForItem (int index);
    virtual juce::MouseCursor getMouseCursorForItem (int index);

    /** True when the model has placed the item components itself. */
    virtual bool layoutItems();

    /** Called after a layout pass in which getContentSize gave no size. */
    virtual void layoutFinished();

    /** A size here fixes the scrolled content; none sizes it to the items. */
    virtual std::optional<juce::Point<int>> getContentSize();

    virtual juce::String getAccessibilityTitleForItem (int index);
};

} // namespace Tazu
