/*
 * Turns a model's items into live child components inside a scrolling viewport and keeps at most
 * one of them selected. updateContent reads the item count, drops a selection that no longer fits,
 * then has the viewport create or remove components, place them and size the scrolled content.
 * Mouse, keyboard and accessibility input all end in selectItem, which refreshes the components
 * before it tells the model and screen readers. The item count, the selection and the last
 * selected index live in the grid, and items and viewport read them through their owner reference,
 * so those values must be set before a refresh.
 */
#include "GridView.h"

#include <cmath>

namespace Tazu
{

//==============================================================================
// Accessibility

juce::AccessibilityActions getListRowAccessibilityActions (GridView::ItemComponent& item)
{
    // The lambdas hold the item, not its index, so they act on whatever index the item has when
    // they are invoked. The explicit scroll is needed because selectItem returns at once, without
    // scrolling, when the item is already selected.
    auto onFocus = [&item]
    {
        item.getOwner().scrollToEnsureItemIsOnscreen (item.getIndex());
        item.getOwner().selectItem (item.getIndex());
    };

    // onFocus is captured by copy, so this action keeps a working one after the original is moved
    // into the focus action below. Selecting first matters: the return key acts on the grid's last
    // selected item.
    auto onPress = [&item, onFocus]
    {
        onFocus();
        item.getOwner().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    };

    auto onToggle = [&item]
    {
        auto& grid = item.getOwner();
        if (grid.isItemSelected (item.getIndex()))
            grid.deselectItem (item.getIndex());
        else
            grid.selectItem (item.getIndex());
    };

    return juce::AccessibilityActions().addAction (juce::AccessibilityActionType::focus, std::move (onFocus)).addAction (juce::AccessibilityActionType::press, std::move (onPress)).addAction (juce::AccessibilityActionType::toggle, std::move (onToggle));
}

// Presents one grid item to screen readers as a list item. Title, help and state are read from the
// item and the model at each query, so nothing here has to be refreshed when the item takes
// another index.
class GridView::ItemComponent::ItemAccessibilityHandler : public juce::AccessibilityHandler
{
public:
    explicit ItemAccessibilityHandler (ItemComponent& itemIn)
        : juce::AccessibilityHandler (itemIn,
                                      juce::AccessibilityRole::listItem,
                                      getListRowAccessibilityActions (itemIn),
                                      { std::make_unique<CellInterface> (itemIn) }),
          item (itemIn)
    {
    }

    juce::String getTitle() const override
    {
        if (auto* m = item.getOwner().getModel())
            return m->getAccessibilityTitleForItem (item.getIndex());
        return {};
    }

    juce::String getHelp() const override { return item.getTooltip(); }

    juce::AccessibleState getCurrentState() const override
    {
        // The model's count can drop before updateContent removes the surplus components; until
        // then an item past the end reports itself as ignored.
        if (auto* m = item.getOwner().getModel())
            if (item.getIndex() >= m->getNumItems())
                return juce::AccessibleState().withIgnored();

        // Items scrolled out of view still have components, so they are declared accessible
        // offscreen and stay reachable.
        auto state = juce::AccessibilityHandler::getCurrentState().withAccessibleOffscreen().withSelectable();
        if (item.isItemSelected())
            state = state.withSelected();
        return state;
    }

private:
    // Links the item to the grid's handler, which supplies the table interface that reports the
    // item's row and column.
    class CellInterface : public juce::AccessibilityCellInterface
    {
    public:
        explicit CellInterface (ItemComponent& i) : item (i) {}
        int getDisclosureLevel() const override { return 0; }
        const juce::AccessibilityHandler* getTableHandler() const override
        {
            return item.getOwner().getAccessibilityHandler();
        }

    private:
        ItemComponent& item;
    };

    ItemComponent& item;
};

namespace
{
    class GridAccessibilityHandler : public juce::AccessibilityHandler
    {
    public:
        explicit GridAccessibilityHandler (GridView& g)
            : juce::AccessibilityHandler (g, juce::AccessibilityRole::list, {}, { std::make_unique<TableInterface> (g) })
        {
        }

    private:
        // Describes the grid as a table with one column, where the row number is the item index,
        // whatever the visual arrangement of the items.
        class TableInterface : public juce::AccessibilityTableInterface
        {
        public:
            explicit TableInterface (GridView& g) : grid (g) {}

            int getNumRows() const override
            {
                if (auto* m = grid.getModel())
                    return m->getNumItems();
                return 0;
            }

            int getNumColumns() const override { return 1; }

            // The row count comes straight from the model, so a row may not have a component yet;
            // getItem then gives null and so does this.
            const juce::AccessibilityHandler* getRowHandler (int row) const override
            {
                if (auto* vp = dynamic_cast<GridView::GridViewport*> (grid.getViewport()))
                    if (auto* item = vp->getItem (row))
                        return item->getAccessibilityHandler();
                return nullptr;
            }

            const juce::AccessibilityHandler* getCellHandler (int row, int) const override { return getRowHandler (row); }
            const juce::AccessibilityHandler* getHeaderHandler() const override { return nullptr; }

            juce::Optional<Span> getRowSpan (const juce::AccessibilityHandler& handler) const override
            {
                if (auto* item = itemOf (handler))
                    return Span { item->getIndex(), 1 };
                return juce::nullopt;
            }

            juce::Optional<Span> getColumnSpan (const juce::AccessibilityHandler& handler) const override
            {
                if (itemOf (handler) != nullptr)
                    return Span { 0, 1 };
                return juce::nullopt;
            }

            void showCell (const juce::AccessibilityHandler& handler) const override
            {
                if (auto* item = itemOf (handler))
                    grid.scrollToEnsureItemIsOnscreen (item->getIndex());
            }

        private:
            // Finds the item that a handler belongs to by walking up from its component, so a
            // control nested in the component of item 4 resolves to item 4. The walk ends at this
            // grid, and an item owned by another grid gives null.
            const GridView::ItemComponent* itemOf (const juce::AccessibilityHandler& handler) const
            {
                for (auto* c = &handler.getComponent(); c != nullptr; c = c->getParentComponent())
                {
                    if (c == &grid)
                        return nullptr;
                    if (auto* item = dynamic_cast<const GridView::ItemComponent*> (c))
                        return &item->getOwner() == &grid ? item : nullptr;
                }
                return nullptr;
            }

            GridView& grid;
        };
    };
} // namespace

//==============================================================================
// Item

GridView::ItemComponent::ItemComponent (GridView& o) : owner (o) {}

GridView::ItemComponent::~ItemComponent() = default;

// Gives the item its index and selected state and lets the model refresh its component. The
// repaint depends on a change, but the model is asked on every call, because its data may differ
// while index and selection stay the same.
void GridView::ItemComponent::update (int newIndex, bool nowSelected)
{
    if (newIndex != index || nowSelected != isSelected)
    {
        index = newIndex;
        isSelected = nowSelected;
        repaint();
    }

    auto* m = owner.getModel();
    if (m == nullptr)
        return;

    setTitle (m->getAccessibilityTitleForItem (index));
    setMouseCursor (m->getMouseCursorForItem (index));

    // Ownership passes to the model and back. release() empties the pointer before reset() runs,
    // so the old component is not deleted here: the model must return it for reuse or dispose of
    // it itself. A null result leaves the item without a component.
    customComponent.reset (m->refreshComponentForItem (index, isSelected, customComponent.release()));

    if (customComponent != nullptr)
    {
        addAndMakeVisible (customComponent.get());
        // The model's component decides the item's size, which flowLayout then reads. A later
        // resize of the item goes the other way, through resized(), and stretches the component to
        // fit.
        setSize (customComponent->getWidth(), customComponent->getHeight());
        customComponent->setTopLeftPosition (0, 0);
        setFocusContainerType (FocusContainerType::focusContainer);
    }
    else
    {
        setFocusContainerType (FocusContainerType::none);
    }
}

juce::String GridView::ItemComponent::getTooltip()
{
    if (auto* m = owner.getModel())
        return m->getTooltipForItem (index);
    return {};
}

void GridView::ItemComponent::resized()
{
    if (customComponent != nullptr)
        customComponent->setBounds (getLocalBounds());
}

std::unique_ptr<juce::AccessibilityHandler> GridView::ItemComponent::createAccessibilityHandler()
{
    return std::make_unique<ItemAccessibilityHandler> (*this);
}

juce::Viewport* GridView::ItemComponent::getItemViewport() const { return owner.getViewport(); }

// The selection changes first, so the model already sees the new one in itemClicked.
void GridView::ItemComponent::selectFromMouse (const juce::MouseEvent& e, bool isMouseUp)
{
    owner.selectItemsBasedOnModifierKeys (index, e.mods, isMouseUp);
    if (auto* m = owner.getModel())
        m->itemClicked (index, e);
}

bool GridView::ItemComponent::startItemDrag()
{
    auto* m = owner.getModel();
    if (m == nullptr)
        return false;

    // A void or empty string description is the model's way to refuse a drag.
    const auto description = m->getDragSourceDescription (owner.getSelectedItems());
    if (description.isVoid() || (description.isString() && description.toString().isEmpty()))
        return false;

    // The grid, not the item, is passed as the drag source.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (&owner))
        container->startDragging (description, &owner, owner.createSnapshotOfItems(), m->mayDragToExternalWindows());
    return true;
}

void GridView::ItemComponent::itemDoubleClicked (const juce::MouseEvent& e)
{
    if (auto* m = owner.getModel())
        m->itemDoubleClicked (index, e);
}

//==============================================================================
// Viewport

GridView::GridViewport::GridViewport (GridView& o) : owner (o)
{
    setWantsKeyboardFocus (false);
    content.setInterceptsMouseClicks (false, true);
    setViewedComponent (&content, false);
}

GridView::GridViewport::~GridViewport()
{
    // The items go while the content that parents them still exists, and the viewport lets go of
    // the content before that member is destroyed.
    stopTimer();
    items.clear();
    setViewedComponent (nullptr, false);
}

GridView::ItemComponent* GridView::GridViewport::getItem (int index) const
{
    return juce::isPositiveAndBelow (index, (int) items.size()) ? items[(size_t) index].get() : nullptr;
}

void GridView::GridViewport::updateItemComponents()
{
    // A negative count is treated as zero. Components are removed and added at the end, so those
    // that remain keep their index and can be reused.
    const auto total = juce::jmax (0, owner.totalItems);

    while ((int) items.size() > total)
        items.pop_back();

    while ((int) items.size() < total)
    {
        items.push_back (std::make_unique<ItemComponent> (owner));
        content.addAndMakeVisible (items.back().get());
    }

    // All items are updated, not just new ones, so a selection change also calls the model's
    // refresh once per item.
    for (int i = 0; i < (int) items.size(); ++i)
        items[(size_t) i]->update (i, owner.isItemSelected (i));
}

// Fills rows from left to right and starts a new one when the next item would cross the right
// limit. With 300 available, items 100 wide and a gap of 10, two items land at x 0 and 110; the
// third would end at 320, so it wraps to x 0.
void GridView::GridViewport::flowLayout()
{
    // Room for the scroll bar is set aside even while it is hidden, so its appearance doesn't move
    // the row breaks.
    const int available = getWidth() - getLookAndFeel().getDefaultScrollbarWidth();
    int x = 0, y = 0, rowBottom = 0;

    for (auto& item : items)
    {
        if (x + item->getWidth() > available)
        {
            x = 0;
            y = rowBottom + owner.verticalGap;
            rowBottom = 0;
        }

        item->setTopLeftPosition (x, y);
        x += item->getWidth() + owner.horizontalGap;
        // rowBottom is a position in the content, not a height: the tallest item of the row
        // decides where the next row starts.
        rowBottom = juce::jmax (rowBottom, y + item->getHeight());
    }
}

// Runs the whole layout pass. The order matters: components must exist and have their sizes before
// they are placed, and they must be placed before the content can be measured.
void GridView::GridViewport::updateVisibleArea()
{
    updateItemComponents();

    auto* m = owner.getModel();
    if (m == nullptr || ! m->layoutItems())
        flowLayout();

    // A size given by the model takes precedence over the measured extent of the items.
    if (m != nullptr)
        if (const auto size = m->getContentSize())
        {
            content.setSize (size->x, size->y);
            return;
        }

    // Starting from zero gives an empty grid a content of 0 by 0.
    int right = 0, bottom = 0;
    for (auto& item : items)
    {
        right = juce::jmax (right, item->getRight());
        bottom = juce::jmax (bottom, item->getBottom());
    }
    content.setSize (right, bottom);

    if (m != nullptr)
        m->layoutFinished();
}

void GridView::GridViewport::paint (juce::Graphics& g)
{
    if (isOpaque())
        g.fillAll (owner.findColour (GridView::backgroundColourId));
}

bool GridView::GridViewport::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const bool navigation = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey
                            || code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey
                            || code == juce::KeyPress::pageUpKey || code == juce::KeyPress::pageDownKey
                            || code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey;

    // Returning false lets the key travel on to the parent grid. With a modifier held, the same
    // keys go to the base viewport's own key handling.
    if (navigation && ! key.getModifiers().isAnyModifierKeyDown())
        return false; // the grid moves the selection instead

    return juce::Viewport::keyPressed (key);
}

std::unique_ptr<juce::AccessibilityHandler> GridView::GridViewport::createAccessibilityHandler()
{
    return createIgnoredAccessibilityHandler (*this);
}

void GridView::GridViewport::visibleAreaChanged (const juce::Rectangle<int>&)
{
    if (auto* m = owner.getModel())
        m->gridWasScrolled();
    // Each scroll step restarts the 50 ms countdown, so a continuous scroll yields one structure
    // notification after it settles instead of one per step.
    startTimer (50);
}

void GridView::GridViewport::timerCallback()
{
    // The timer repeats by default; stopping it makes this a single shot.
    stopTimer();
    if (auto* handler = owner.getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::structureChanged);
}

//==============================================================================
// Grid

GridView::GridView (const juce::String& componentName, GridViewModel* m)
    : juce::Component (componentName), model (m)
{
    // The viewport must exist before colourChanged below, which sets its opaque flag.
    viewport = std::make_unique<GridViewport> (*this);
    addAndMakeVisible (viewport.get());
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::focusContainer);
    colourChanged();
}

GridView::~GridView()
{
    // Items and viewport refer back to the grid, so they are destroyed here while its other
    // members are still alive.
    viewport.reset();
}

// The model is not owned. Setting the same pointer again does nothing, so a change in the model's
// data needs a call to updateContent instead.
void GridView::setModel (GridViewModel* newModel)
{
    if (newModel != model)
    {
        model = newModel;
        repaint();
        updateContent();
    }
}

// Must be called when the model's items change, as the count is cached here. The first paint calls
// it if nobody has; until then the cached count is 0 and layout passes create no items.
void GridView::updateContent()
{
    hasDoneInitialUpdate = true;
    totalItems = model != nullptr ? model->getNumItems() : 0;

    bool trimmed = false;
    // One index at most is selected, so testing the first is enough. With item 7 selected and the
    // count down to 5, the selection is cleared rather than moved to a neighbour.
    if (! selection.isEmpty() && selection[0] >= totalItems)
    {
        selection.clear();
        lastSelectedItem = -1;
        trimmed = true;
    }

    // The new content size comes first, then the viewport's resized() works out its scroll bars
    // from it.
    viewport->updateVisibleArea();
    viewport->resized();

    // The model hears of the lost selection after the layout, when components and count agree
    // again; it receives -1.
    if (trimmed)
    {
        if (model != nullptr)
            model->selectedItemsChanged (lastSelectedItem);
        selectionChangedAccessibly();
    }
}

juce::Viewport* GridView::getViewport() const noexcept { return viewport.get(); }

juce::ScrollBar& GridView::getVerticalScrollBar() const noexcept { return viewport->getVerticalScrollBar(); }

juce::Component* GridView::getComponentForItem (int index) const
{
    auto* item = viewport->getItem (index);
    jassert (item != nullptr);
    return item != nullptr ? item->getCustomComponent() : nullptr;
}

int GridView::getNumItemComponents() const noexcept { return viewport->getNumItems(); }

void GridView::selectionChangedAccessibly()
{
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::rowSelectionChanged);
}

// Replaces the selection with one index. An index that is already selected causes no notification
// and no scrolling, while one outside the range, such as -1, clears the selection and reports -1
// to the model.
void GridView::selectItem (int index, bool dontScroll)
{
    if (selection.contains (index))
        return;

    if (juce::isPositiveAndBelow (index, totalItems))
    {
        selection.clear();
        selection.addRange ({ index, index + 1 });

        // Without a size there is no visible area to scroll into.
        if (getWidth() == 0 || getHeight() == 0)
            dontScroll = true;

        // Comes after the selection is changed, because the items copy their selected state from
        // it.
        viewport->updateItemComponents();

        if (! dontScroll)
            scrollToEnsureItemIsOnscreen (index);

        lastSelectedItem = index;
        if (model != nullptr)
            model->selectedItemsChanged (index);
        selectionChangedAccessibly();
    }
    else if (! selection.isEmpty())
    {
        selection.clear();
        lastSelectedItem = -1;
        viewport->updateItemComponents();
        if (model != nullptr)
            model->selectedItemsChanged (-1);
        selectionChangedAccessibly();
    }
}

void GridView::deselectItem (int index)
{
    if (! selection.contains (index))
        return;

    selection.removeRange ({ index, index + 1 });
    if (index == lastSelectedItem)
        lastSelectedItem = -1;

    viewport->updateItemComponents();
    if (model != nullptr)
        model->selectedItemsChanged (lastSelectedItem);
    selectionChangedAccessibly();
}

// Only the right button matters: clicks with shift or ctrl select a single item like plain ones. A
// right click on an unselected item selects it first.
void GridView::selectItemsBasedOnModifierKeys (int index, juce::ModifierKeys modifiers, bool)
{
    if (modifiers.isRightButtonDown() && isItemSelected (index))
        return; // a context menu keeps the selection

    selectItem (index, false);
}

// Left and right look at the adjacent index, up and down search by position. An unknown index,
// including -1 for no selection, gives -1.
int GridView::findNeighbour (int index, Direction direction) const
{
    auto* from = viewport->getItem (index);
    if (from == nullptr)
        return -1;

    const auto bounds = from->getBounds();

    if (direction == Direction::left)
    {
        auto* previous = viewport->getItem (index - 1);
        // The previous item must lie wholly to the left, so the first item of a row has no left
        // neighbour: the item before it ends further right, in the row above. The selection
        // therefore doesn't wrap between rows.
        return previous != nullptr && previous->getRight() <= bounds.getX() ? index - 1 : -1;
    }

    if (direction == Direction::right)
    {
        auto* next = viewport->getItem (index + 1);
        return next != nullptr && next->getX() >= bounds.getRight() ? index + 1 : -1;
    }

    const auto centreOf = [] (juce::Rectangle<int> r)
    { return juce::Point<int> (r.getX() + r.getWidth() / 2, r.getY() + r.getHeight() / 2); };

    const auto c = centreOf (bounds);
    int best = -1;
    long long bestDistance = 0;

    for (int i = 0; i < viewport->getNumItems(); ++i)
    {
        if (i == index)
            continue;

        const auto b = viewport->getItem (i)->getBounds();
        // Items without an area can't be seen, so the arrows pass over them.
        if (b.getWidth() <= 0 || b.getHeight() <= 0)
            continue;

        const auto p = centreOf (b);
        // The centre must be strictly above or below, which rules out items whose centres are
        // level with this one.
        if (direction == Direction::up ? p.y >= c.y : p.y <= c.y)
            continue;

        if (model != nullptr && ! model->isItemSelectable (i))
            continue;

        const double dx = p.x - c.x, dy = p.y - c.y;
        // Distances are cut to whole pixels and a tie keeps the lower index. From a centre at (50,
        // 150) going up, (50, 50) is 100 away and (160, 50) is 148, so the first wins.
        const auto distance = (long long) std::sqrt (dx * dx + dy * dy);
        if (best < 0 || distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }

    return best;
}

// Moves the view by the least amount and keeps its horizontal position. With 100 to 300 visible,
// an item from 250 to 350 puts the view at 350 - 200 = 150; an item that starts above the view is
// aligned to its top.
void GridView::scrollToEnsureItemIsOnscreen (int index)
{
    auto* item = viewport->getItem (index);
    if (item == nullptr)
        return;

    const auto visible = viewport->getViewArea();
    const auto itemBounds = item->getBounds();

    if (itemBounds.getY() < visible.getY())
        viewport->setViewPosition (visible.getX(), itemBounds.getY());
    else if (itemBounds.getBottom() > visible.getBottom())
        viewport->setViewPosition (visible.getX(), itemBounds.getBottom() - visible.getHeight());
}

void GridView::mouseUp (const juce::MouseEvent& e)
{
    if (e.mouseWasClicked() && model != nullptr)
        model->backgroundClicked (e);
}

void GridView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    bool used = false;

    // A scroll bar gets the event only while visible. If neither takes it, the base class passes
    // it to the parent, so an outer scrolling area can move instead.
    if (wheel.deltaX != 0.0f && viewport->getHorizontalScrollBar().isVisible())
    {
        used = true;
        viewport->getHorizontalScrollBar().mouseWheelMove (e, wheel);
    }

    if (wheel.deltaY != 0.0f && viewport->getVerticalScrollBar().isVisible())
    {
        used = true;
        viewport->getVerticalScrollBar().mouseWheelMove (e, wheel);
    }

    if (! used)
        juce::Component::mouseWheelMove (e, wheel);
}

void GridView::visibilityChanged()
{
    viewport->updateVisibleArea();
}

void GridView::parentHierarchyChanged()
{
    // Colours can come from a look-and-feel inherited from the parents, so a new parent may change
    // the background.
    colourChanged();
}

void GridView::paint (juce::Graphics& g)
{
    if (! hasDoneInitialUpdate)
        updateContent();

    g.fillAll (findColour (backgroundColourId));
}

// Arrow, page, home and end keys are consumed even when the selection can't move. Return and
// delete are handed on with false unless the last selected item is still selected.
bool GridView::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const int last = lastSelectedItem;

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        const auto n = findNeighbour (last, code == juce::KeyPress::upKey ? Direction::up : Direction::down);
        if (n >= 0)
            selectItem (n);
        return true;
    }

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        if (last >= 0)
        {
            const auto n = findNeighbour (last, code == juce::KeyPress::leftKey ? Direction::left : Direction::right);
            if (n >= 0)
                selectItem (n);
        }
        return true;
    }

    if (code == juce::KeyPress::pageUpKey)
    {
        // From item 25 this goes to 15; with nothing selected, -1 - 10 is raised to 0 and the
        // first item is selected.
        selectItem (juce::jmax (0, last - 10));
        return true;
    }

    if (code == juce::KeyPress::pageDownKey)
    {
        // A missing selection counts as item 0, so the step leads to item 10. At 95 of 100 items
        // the target 105 is lowered to 99. An empty grid gives -1, which selects nothing.
        selectItem (juce::jmin (juce::jmax (last, 0) + 10, totalItems - 1));
        return true;
    }

    if (code == juce::KeyPress::homeKey)
    {
        selectItem (0);
        return true;
    }

    if (code == juce::KeyPress::endKey)
    {
        selectItem (totalItems - 1);
        return true;
    }

    if (code == juce::KeyPress::returnKey)
    {
        if (! isItemSelected (last))
            return false;
        if (model != nullptr)
            model->returnKeyPressed (last);
        return true;
    }

    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        if (! isItemSelected (last))
            return false;
        if (model != nullptr)
            model->deleteKeyPressed (last);
        return true;
    }

    return false;
}

// Claims the state change while one of these keys is held, so it isn't offered to the parent
// components.
bool GridView::keyStateChanged (bool isKeyDown)
{
    using K = juce::KeyPress;
    return isKeyDown
           && (K::isKeyCurrentlyDown (K::upKey) || K::isKeyCurrentlyDown (K::pageUpKey)
               || K::isKeyCurrentlyDown (K::downKey) || K::isKeyCurrentlyDown (K::pageDownKey)
               || K::isKeyCurrentlyDown (K::leftKey) || K::isKeyCurrentlyDown (K::rightKey)
               || K::isKeyCurrentlyDown (K::homeKey) || K::isKeyCurrentlyDown (K::endKey)
               || K::isKeyCurrentlyDown (K::returnKey));
}

void GridView::resized()
{
    // The bounds must be set before the layout pass, since the flow layout wraps at the viewport's
    // width.
    viewport->setBounds (getLocalBounds());
    viewport->setSingleStepSizes (20, 20);
    viewport->updateVisibleArea();
}

void GridView::colourChanged()
{
    // An opaque component promises to cover its whole area. With a translucent background the flag
    // is off, so what lies behind is painted first; the viewport follows the same rule in its
    // paint.
    setOpaque (findColour (backgroundColourId).isOpaque());
    viewport->setOpaque (isOpaque());
    repaint();
}

std::unique_ptr<juce::AccessibilityHandler> GridView::createAccessibilityHandler()
{
    return std::make_unique<GridAccessibilityHandler> (*this);
}

// Draws the selected items into an image covering just their visible part. When the selection is
// empty or scrolled out of view, the result is an empty image.
juce::ScaledImage GridView::createSnapshotOfItems()
{
    juce::Rectangle<int> area;
    for (int i = 0; i < viewport->getNumItems(); ++i)
        if (isItemSelected (i))
        {
            auto* item = viewport->getItem (i);
            // Bounds are converted to grid coordinates and clipped to the grid, so parts scrolled
            // away don't enlarge the image.
            area = area.getUnion (getLocalArea (item, item->getLocalBounds()).getIntersection (getLocalBounds()));
        }

    if (area.isEmpty())
        return {};

    // At a display scale of 1.5 the factor is 3, so an area of 100 by 40 becomes 300 by 120
    // pixels. The returned ScaledImage carries the factor, which keeps its logical size at 100 by
    // 40.
    const auto scale = 2.0f * juce::Component::getApproximateScaleFactorForComponent (this);
    juce::Image image (juce::Image::ARGB,
                       juce::roundToInt ((float) area.getWidth() * scale),
                       juce::roundToInt ((float) area.getHeight() * scale),
                       true);
    juce::Graphics g (image);

    for (int i = 0; i < viewport->getNumItems(); ++i)
        if (isItemSelected (i))
        {
            auto* item = viewport->getItem (i);
            // The offset is negative for an item whose top or left edge is scrolled out, which
            // places the hidden part outside the image.
            const auto pos = getLocalPoint (item, juce::Point<int>()) - area.getPosition();
            juce::Graphics::ScopedSaveState state (g);
            // The offset is in logical units, so translation comes before scaling: 10 units at
            // factor 3 become 30 pixels.
            g.addTransform (juce::AffineTransform::translation ((float) pos.x, (float) pos.y).scaled (scale));
            // The layer fades the finished item as a whole, so overlapping children don't show
            // through one another.
            g.beginTransparencyLayer (0.6f);
            item->paintEntireComponent (g, false);
            g.endTransparencyLayer();
        }

    return juce::ScaledImage (image, scale);
}

} // namespace Tazu
