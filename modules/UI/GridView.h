#pragma once

#include "GridViewModel.h"
#include "ListItemMouseBehaviours.h"

#include <memory>
#include <vector>

namespace Tazu
{

/** Shows the items of a GridViewModel as components in a scrolling viewport. Every
    item has a live component; the model places them or a flow layout fills rows left
    to right. One item can be selected; the arrow keys move the selection by geometry.
    Message thread only. */
class GridView : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    /** The list-box background colour id. */
    static constexpr int backgroundColourId = juce::ListBox::backgroundColourId;

    enum class Direction
    {
        up,
        down,
        left,
        right
    };

    explicit GridView (const juce::String& componentName = {}, GridViewModel* model = nullptr);
    ~GridView() override;

    void setModel (GridViewModel* newModel);
    GridViewModel* getModel() const noexcept { return model; }

    virtual void updateContent();

    juce::Viewport* getViewport() const noexcept;
    juce::ScrollBar& getVerticalScrollBar() const noexcept;

    /** The model's component of an item, null when it has none. */
    juce::Component* getComponentForItem (int index) const;
    int getNumItemComponents() const noexcept;

    void selectItem (int index, bool dontScroll = false);
    void deselectItem (int index);
    void selectItemsBasedOnModifierKeys (int index, juce::ModifierKeys modifiers, bool isMouseUpEvent);
    bool isItemSelected (int index) const noexcept { return selection.contains (index); }
    int getLastSelectedItem() const noexcept { return lastSelectedItem; }
    const juce::SparseSet<int>& getSelectedItems() const noexcept { return selection; }

    /** The item reached from index by an arrow key, -1 when none. */
    int findNeighbour (int index, Direction direction) const;

    /** Scrolls vertically so that the item lies inside the visible area. */
    void scrollToEnsureItemIsOnscreen (int index);

    int horizontalGap = 0;
    int verticalGap = 0;

    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void resized() override;
    void colourChanged() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** The drag image: the selected items at twice the grid's scale. */
    virtual juce::ScaledImage createSnapshotOfItems();

    class GridViewport;
    class ItemComponent;

private:
    friend class ItemComponent;
    friend class GridViewport;

    void selectionChangedAccessibly();

    GridViewModel* model = nullptr;
    std::unique_ptr<GridViewport> viewport;
    juce::SparseSet<int> selection;
    int totalItems = 0;
    int lastSelectedItem = -1;
    bool hasDoneInitialUpdate = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridView)
};

/** One item of the grid: owns the model's component for it. */
class GridView::ItemComponent : public juce::TooltipClient,
                                public ComponentWithListItemMouseBehaviours<GridView::ItemComponent>
{
public:
    explicit ItemComponent (GridView& owner);
    ~ItemComponent() override;

    void update (int newIndex, bool nowSelected);

    int getIndex() const noexcept { return index; }
    bool isItemSelected() const noexcept { return isSelected; }
    juce::Component* getCustomComponent() const noexcept { return customComponent.get(); }
    GridView& getOwner() const noexcept { return owner; }

    juce::String getTooltip() override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // Hooks of the mouse logic.
    juce::Viewport* getItemViewport() const;
    void selectFromMouse (const juce::MouseEvent&, bool isMouseUp);
    bool startItemDrag();
    void itemDoubleClicked (const juce::MouseEvent&);

    class ItemAccessibilityHandler;

private:
    GridView& owner;
    int index = -1;
    bool isSelected = false;
    std::unique_ptr<juce::Component> customComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ItemComponent)
};

/** The viewport of the grid: holds the item components and runs the layout pass. */
class GridView::GridViewport : public juce::Viewport,
                               private juce::Timer
{
public:
    explicit GridViewport (GridView& owner);
    ~GridViewport() override;

    void updateVisibleArea();
    void updateItemComponents();

    ItemComponent* getItem (int index) const;
    int getNumItems() const noexcept { return (int) items.size(); }

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void visibleAreaChanged (const juce::Rectangle<int>&) override;

private:
    void timerCallback() override;
    void flowLayout();

    /** The viewed component: ignored by accessibility, its items are not. */
    struct Content : juce::Component
    {
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
        {
            return createIgnoredAccessibilityHandler (*this);
        }
    };

    GridView& owner;
    std::vector<std::unique_ptr<ItemComponent>> items;
    Content content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridViewport)
};

/** The focus, press and toggle actions of a grid item's accessibility handler. */
juce::AccessibilityActions getListRowAccessibilityActions (GridView::ItemComponent& item);

} // namespace Tazu
