#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tazu
{

/** Mouse logic of a selectable list item: selection at mouse-down, or at mouse-up when
    the item is already selected or the viewport scrolls on drag; drag-and-drop start;
    double clicks. ItemType provides isItemSelected(), getItemViewport(),
    selectFromMouse (event, isMouseUp), startItemDrag() and itemDoubleClicked (event).
    Message thread only. */
template <typename ItemType>
class ComponentWithListItemMouseBehaviours : public juce::Component
{
public:
    void mouseDown (const juce::MouseEvent& e) override
    {
        isDragging = false;
        isDraggingToScroll = false;
        selectOnMouseUp = false;

        if (! isEnabled())
            return;

        if (! item().isItemSelected() && ! viewportScrollsOnDrag (e))
            item().selectFromMouse (e, false);
        else
            selectOnMouseUp = true;
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (isEnabled() && selectOnMouseUp && ! (isDragging || isDraggingToScroll))
            item().selectFromMouse (e, true);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (isEnabled() && e.mouseWasDraggedSinceMouseDown() && ! isDragging)
            isDragging = item().startItemDrag();

        if (! isDraggingToScroll)
            if (auto* vp = item().getItemViewport())
                isDraggingToScroll = vp->isCurrentlyScrollingOnDrag();
    }

    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (isEnabled())
            item().itemDoubleClicked (e);
    }

protected:
    bool isDragging = false, isDraggingToScroll = false, selectOnMouseUp = false;

private:
    ItemType& item() { return static_cast<ItemType&> (*this); }

    bool viewportScrollsOnDrag (const juce::MouseEvent& e)
    {
        if (auto* vp = item().getItemViewport())
        {
            const auto mode = vp->getScrollOnDragMode();
            return mode == juce::Viewport::ScrollOnDragMode::all
                   || (mode == juce::Viewport::ScrollOnDragMode::nonHover && ! e.source.canHover());
        }
        return false;
    }
};

} // namespace Tazu
