#include "GridView.h"
#include "RealInput.h"
#include "TestEnvironment.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using Tazu::GridView;
using TazuUiTest::mouseEventAt;

namespace
{

/** The program's look and feel uses 8-pixel scroll bars. */
struct NarrowScrollBars : juce::LookAndFeel_V4
{
    int getDefaultScrollbarWidth() override { return 8; }
};

/** A model that records every call and sizes or places items from tables. */
class RecordingModel : public Tazu::GridViewModel
{
public:
    // Entries are compared as whole sequences, so adding a log call to a callback changes the
    // expected results of the layout tests.
    std::vector<juce::String> log;
    std::vector<juce::Rectangle<int>> items; // size, and position when placing
    bool placeItems = false;
    // Left empty, the layout pass goes on to layoutFinished; with a value, the pass ends after
    // this size has been asked for.
    std::optional<juce::Point<int>> contentSize;
    // Indices in unselectable are skipped by the neighbour search; those in nullItems get no
    // component from refreshComponentForItem.
    std::set<int> unselectable, nullItems;
    // Set only by the fixture. It stays null in tests that build their own model, and layoutItems
    // then moves nothing.
    GridView* grid = nullptr;
    // Counts allocations, not refreshes, which is how a test can tell reuse from rebuilding.
    int created = 0;

    int getNumItems() override
    {
        log.push_back ("count");
        return (int) items.size();
    }

    juce::Component* refreshComponentForItem (int index, bool selected, juce::Component* existing) override
    {
        // Logged before the null check, so an item that ends up without a component still leaves a
        // refresh entry.
        log.push_back ("refresh " + juce::String (index) + (selected ? " selected" : ""));
        if (nullItems.count (index) != 0)
        {
            // The model owns the component it is handed here, so returning something else means
            // deleting it first. Deleting null does nothing.
            delete existing;
            return nullptr;
        }
        if (existing == nullptr)
        {
            existing = new juce::Component();
            // Mouse events fall through to the parent component the grid puts around each item,
            // which is where clicks are handled.
            existing->setInterceptsMouseClicks (false, false);
            ++created;
        }
        // Repeated on each refresh so that a changed table also reaches a reused component. Only
        // the size is applied; the position comes from the flow layout or from layoutItems.
        existing->setSize (items[(size_t) index].getWidth(), items[(size_t) index].getHeight());
        return existing;
    }

    // Not logged, so selection and neighbour queries never disturb the expected call sequences.
    bool isItemSelectable (int index) override { return unselectable.count (index) == 0; }
    void itemClicked (int index, const juce::MouseEvent&) override { log.push_back ("clicked " + juce::String (index)); }
    void itemDoubleClicked (int index, const juce::MouseEvent&) override { log.push_back ("double " + juce::String (index)); }
    void backgroundClicked (const juce::MouseEvent&) override { log.push_back ("background"); }
    void selectedItemsChanged (int last) override { log.push_back ("selected " + juce::String (last)); }
    void deleteKeyPressed (int last) override { log.push_back ("delete " + juce::String (last)); }
    void returnKeyPressed (int last) override { log.push_back ("return " + juce::String (last)); }
    juce::String getAccessibilityTitleForItem (int index) override
    {
        log.push_back ("title " + juce::String (index));
        return "card " + juce::String (index);
    }
    juce::MouseCursor getMouseCursorForItem (int index) override
    {
        log.push_back ("cursor " + juce::String (index));
        return juce::MouseCursor::PointingHandCursor;
    }

    bool layoutItems() override
    {
        log.push_back ("layoutItems");
        // The parent of each component is moved, since that is the child the grid lays out. Items
        // without a component are skipped.
        if (placeItems && grid != nullptr)
            for (size_t i = 0; i < items.size(); ++i)
                if (auto* c = grid->getComponentForItem ((int) i))
                    c->getParentComponent()->setTopLeftPosition (items[i].getPosition());
        // True tells the grid that the items are already placed; false leaves them to its flow
        // layout.
        return placeItems;
    }

    void layoutFinished() override { log.push_back ("layoutFinished"); }

    std::optional<juce::Point<int>> getContentSize() override
    {
        log.push_back ("contentSize");
        return contentSize;
    }

    std::vector<juce::String> take()
    {
        // Emptying the log here means that the next comparison sees only calls made after this
        // one.
        auto copy = log;
        log.clear();
        return copy;
    }

    bool contains (const juce::String& entry) const { return std::find (log.begin(), log.end(), entry) != log.end(); }
};

struct GridFixture : ::testing::Test
{
    // Declared before the grid so that both outlive it: members are destroyed in reverse order,
    // and the grid holds pointers to them.
    NarrowScrollBars lookAndFeel;
    RecordingModel model;
    GridView grid { "grid" };

    void SetUp() override
    {
        grid.setLookAndFeel (&lookAndFeel);
        grid.setSize (300, 200);
        model.grid = &grid;
    }

    // JUCE expects a look and feel to be released by its components before it is destroyed.
    void TearDown() override { grid.setLookAndFeel (nullptr); }

    juce::Rectangle<int> boundsOf (int index)
    {
        return grid.getComponentForItem (index)->getParentComponent()->getBounds();
    }

    // The index must belong to an item that has a component, as the result is dereferenced without
    // a check.
    juce::Component& itemAt (int index) { return *grid.getComponentForItem (index)->getParentComponent(); }

    // Presses and releases at the same point, so the grid sees a click and not a drag.
    void click (int index, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        auto& item = itemAt (index);
        item.mouseDown (mouseEventAt (item, { 2, 2 }, mods));
        item.mouseUp (mouseEventAt (item, { 2, 2 }, mods));
    }

    /** Places items on a table of rectangles through the model. */
    void place (std::vector<juce::Rectangle<int>> rects)
    {
        // The table and the placing flag are set before the model, because setting the model
        // already runs a layout pass. Clearing the log last lets a test start from an empty one.
        model.items = std::move (rects);
        model.placeItems = true;
        grid.setModel (&model);
        grid.updateContent();
        model.log.clear();
    }
};

// Builds the log of one pass in which no item is selected. Three items with the finishing call
// give 1 + 3 * 3 + 2 + 1 = 13 entries: the count, then title, cursor and refresh per item, then
// the closing calls.
std::vector<juce::String> expectedPass (int count, bool withFinished)
{
    std::vector<juce::String> expected { "count" };
    for (int i = 0; i < count; ++i)
    {
        expected.push_back ("title " + juce::String (i));
        expected.push_back ("cursor " + juce::String (i));
        expected.push_back ("refresh " + juce::String (i));
    }
    expected.push_back ("layoutItems");
    expected.push_back ("contentSize");
    if (withFinished)
        expected.push_back ("layoutFinished");
    return expected;
}

} // namespace

TEST_F (GridFixture, OneLayoutPassCallsTheModelInOrder)
{
    model.items = { { 0, 0, 50, 40 }, { 0, 0, 50, 40 }, { 0, 0, 50, 40 } };
    grid.setModel (&model);
    // Setting the model is enough to run a full pass; no separate update is needed.
    EXPECT_EQ (model.take(), expectedPass (3, true));

    model.contentSize = juce::Point<int> (1000, 2000);
    grid.updateContent();
    EXPECT_EQ (model.take(), expectedPass (3, false)) << "a fixed content size ends the pass";
    // The fixed size is taken as it is, even though three small items need far less room.
    EXPECT_EQ (grid.getViewport()->getViewedComponent()->getBounds(), juce::Rectangle<int> (0, 0, 1000, 2000));

    // Two passes have run by now, yet only the first one allocated components.
    EXPECT_EQ (model.created, 3) << "existing components are handed back, not rebuilt";
    // The title is put on the parent component of the item, not on the component made by the
    // model.
    EXPECT_EQ (itemAt (1).getTitle(), "card 1");
}

TEST_F (GridFixture, FlowLayoutFillsRowsAndWraps)
{
    // In the second case 150 + 10 + 150 = 310 exceeds 292, so item 1 wraps to y = 50 + 5 = 55 and
    // item 2 follows at x = 160; the content is 170 wide and 55 + 70 = 125 high. Two items of 146
    // make exactly 292 and still fit. An item of 400 wraps even when it comes first, so it starts
    // at y = 7, and the next one at 7 + 20 + 7 = 34.
    struct Case
    {
        const char* name;
        std::vector<juce::Rectangle<int>> sizes;
        int hGap, vGap;
        std::vector<juce::Point<int>> expected;
        // Width of the widest row and bottom of the last one, without trailing gaps. It may exceed
        // the available width, as with the 400 wide item.
        juce::Point<int> content;
    };

    // Available width: 300 - 8 = 292.
    const std::vector<Case> cases {
        { "one row", { { 0, 0, 100, 50 }, { 0, 0, 100, 30 } }, 10, 5, { { 0, 0 }, { 110, 0 } }, { 210, 50 } },
        { "wrap below the tallest", { { 0, 0, 150, 50 }, { 0, 0, 150, 70 }, { 0, 0, 10, 10 } }, 10, 5, { { 0, 0 }, { 0, 55 }, { 160, 55 } }, { 170, 125 } },
        { "fits with gaps", { { 0, 0, 140, 50 }, { 0, 0, 140, 70 } }, 10, 5, { { 0, 0 }, { 150, 0 } }, { 290, 70 } },
        { "exact fit", { { 0, 0, 146, 20 }, { 0, 0, 146, 20 } }, 0, 0, { { 0, 0 }, { 146, 0 } }, { 292, 20 } },
        { "first item too wide", { { 0, 0, 400, 20 }, { 0, 0, 10, 10 } }, 0, 7, { { 0, 7 }, { 0, 34 } }, { 400, 44 } },
        { "no items", {}, 10, 10, {}, { 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh model per case keeps components and log entries of one case out of the next.
        RecordingModel m;
        m.items = c.sizes;
        grid.horizontalGap = c.hGap;
        grid.verticalGap = c.vGap;
        grid.setModel (&m);
        grid.updateContent();
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (grid.getComponentForItem ((int) i)->getParentComponent()->getPosition(), c.expected[i]) << i;
        EXPECT_EQ (grid.getViewport()->getViewedComponent()->getWidth(), c.content.x);
        EXPECT_EQ (grid.getViewport()->getViewedComponent()->getHeight(), c.content.y);
        // The model dies at the end of this iteration, so the grid has to let go of it first.
        grid.setModel (nullptr);
    }
}

TEST_F (GridFixture, NeighbourSearchFollowsGeometry)
{
    //   0: (0,0)  1: (100,0)  2: (200,0)
    //   3: (0,100)            4: (200,100)
    //   5: (100,200) 6 unselectable at (100,100), 7 zero-sized at (100,150)
    place ({ { 0, 0, 80, 80 },
             { 100, 0, 80, 80 },
             { 200, 0, 80, 80 },
             { 0, 100, 80, 80 },
             { 200, 100, 80, 80 },
             { 100, 200, 80, 80 },
             { 100, 100, 80, 80 },
             { 100, 150, 0, 0 } });
    // Set after the layout, as selectability matters to the search and not to the placing. Items 6
    // and 7 lie straight above item 5, yet going up from 5 must pass over both and reach 3, which
    // ties with 4 and has the lower index.
    model.unselectable = { 6 };

    using D = GridView::Direction;
    struct Case
    {
        // May be an unselectable item, as going down from 6 finds 5, or an index out of range such
        // as 9 or -1, which gives -1.
        int from;
        D direction;
        // -1 means there is no item in that direction; the search does not wrap round an edge.
        int expected;
    };
    const std::vector<Case> cases {
        { 3, D::up, 0 },
        { 0, D::down, 3 },
        { 4, D::up, 2 },
        { 1, D::down, 3 }, // 3 and 4 tie: lower index
        { 5, D::up, 3 },
        { 0, D::up, -1 },
        { 5, D::down, -1 },
        { 0, D::right, 1 },
        { 2, D::right, -1 },
        { 3, D::left, -1 },
        { 1, D::left, 0 },
        { 4, D::right, -1 },
        { 5, D::left, -1 },
        { 6, D::down, 5 },
        { 9, D::up, -1 },
        { -1, D::down, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (grid.findNeighbour (c.from, c.direction), c.expected)
            << "from " << c.from << " direction " << (int) c.direction;
}

TEST_F (GridFixture, KeysFollowTheTable)
{
    std::vector<juce::Rectangle<int>> rects;
    // Five columns and five rows with a step of 60, so index 7 sits in row 1, column 2.
    for (int i = 0; i < 25; ++i)
        rects.push_back ({ (i % 5) * 60, (i / 5) * 60, 50, 50 });
    place (rects);

    using K = juce::KeyPress;
    // A page here is two rows, or ten items: 17 goes up to 7 and 3 goes down to 13, while 20 would
    // pass the end and stops at 24, and 7 would pass the start and stops at 0. Arrows at a row's
    // end, such as left from 5, count as handled but move nothing. Return and delete are refused
    // without a selection, so the key can go on to other components.
    struct Case
    {
        int selectedBefore;
        int key;
        bool handled;
        int selectedAfter;
    };
    const std::vector<Case> cases {
        { -1, K::upKey, true, -1 },
        { -1, K::downKey, true, -1 },
        { -1, K::leftKey, true, -1 },
        { -1, K::rightKey, true, -1 },
        { -1, K::pageUpKey, true, 0 },
        { -1, K::homeKey, true, 0 },
        { -1, K::pageDownKey, true, 10 },
        { -1, K::endKey, true, 24 },
        { -1, K::returnKey, false, -1 },
        { -1, K::deleteKey, false, -1 },
        { 7, K::upKey, true, 2 },
        { 7, K::downKey, true, 12 },
        { 7, K::leftKey, true, 6 },
        { 7, K::rightKey, true, 8 },
        { 5, K::leftKey, true, 5 },
        { 9, K::rightKey, true, 9 },
        { 7, K::pageUpKey, true, 0 },
        { 17, K::pageUpKey, true, 7 },
        { 20, K::pageDownKey, true, 24 },
        { 3, K::pageDownKey, true, 13 },
        { 7, 'a', false, 7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("from " + std::to_string (c.selectedBefore) + " key " + std::to_string (c.key));
        // Each case sets its own starting selection, so the order of the cases does not matter; -1
        // clears what the previous case left. The second argument keeps the view from scrolling.
        grid.selectItem (c.selectedBefore, true);
        EXPECT_EQ (grid.keyPressed (K (c.key)), c.handled);
        EXPECT_EQ (grid.getLastSelectedItem(), c.selectedAfter);
    }

    grid.selectItem (4, true);
    // Removes the entries caused by selecting item 4, leaving only what the keys report.
    model.log.clear();
    EXPECT_TRUE (grid.keyPressed (K (K::returnKey)));
    EXPECT_TRUE (grid.keyPressed (K (K::deleteKey)));
    EXPECT_TRUE (grid.keyPressed (K (K::backspaceKey)));
    // Backspace reaches the same callback as delete, hence the repeated entry.
    EXPECT_EQ (model.take(), (std::vector<juce::String> { "return 4", "delete 4", "delete 4" }));

    EXPECT_TRUE (grid.keyPressed (K (K::downKey, juce::ModifierKeys::shiftModifier, 0))) << "modifiers change nothing";
    EXPECT_EQ (grid.getLastSelectedItem(), 9);
}

TEST_F (GridFixture, ModelWithNoItemsSelectsNothing)
{
    place ({});
    for (auto key : { juce::KeyPress::homeKey, juce::KeyPress::endKey, juce::KeyPress::pageDownKey, juce::KeyPress::downKey })
    {
        // The keys still count as handled, although there is nothing to move to.
        EXPECT_TRUE (grid.keyPressed (juce::KeyPress (key)));
        EXPECT_EQ (grid.getLastSelectedItem(), -1);
    }
    EXPECT_TRUE (model.log.empty()) << "no selection change is reported";
}

TEST_F (GridFixture, SelectionIsTrimmedAfterTheLayoutWhenTheCountShrinks)
{
    place ({ { 0, 0, 50, 50 }, { 60, 0, 50, 50 }, { 120, 0, 50, 50 }, { 180, 0, 50, 50 } });
    grid.selectItem (3);
    EXPECT_EQ (model.log.back(), "selected 3");
    // Selecting an item refreshes its component with the selected flag, which is how a model gets
    // to show it.
    EXPECT_TRUE (model.contains ("refresh 3 selected"));

    model.items.resize (3);
    model.log.clear();
    // Until this call the grid still works with four items.
    grid.updateContent();

    auto expected = expectedPass (3, true);
    // The notice comes after layoutFinished, so a model that reacts to it finds the grid already
    // laid out for the new count. Item 3 was the selected one, so the three that remain are
    // refreshed as unselected.
    expected.push_back ("selected -1");
    EXPECT_EQ (model.take(), expected);
    EXPECT_EQ (grid.getLastSelectedItem(), -1);
    EXPECT_EQ (grid.getNumItemComponents(), 3);

    grid.selectItem (1);
    model.log.clear();
    // Index 1 is the last valid one for two items, the edge case for trimming.
    model.items.resize (2);
    grid.updateContent();
    EXPECT_FALSE (model.contains ("selected -1")) << "a selection below the new count stays";
    EXPECT_EQ (grid.getLastSelectedItem(), 1);
}

TEST_F (GridFixture, ClicksSelectAndReportInOrder)
{
    place ({ { 0, 0, 50, 50 }, { 60, 0, 50, 50 }, { 120, 0, 50, 50 } });
    // The reference stays usable throughout, because the item count does not change and the item
    // components are kept.
    auto& item1 = itemAt (1);

    item1.mouseDown (mouseEventAt (item1, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (model.log.back(), "clicked 1") << "an unselected item is selected at mouse-down";
    EXPECT_TRUE (model.contains ("selected 1"));
    const auto selectedAt = std::find (model.log.begin(), model.log.end(), "selected 1");
    const auto clickedAt = std::find (model.log.begin(), model.log.end(), "clicked 1");
    // The model must already see the new selection when it is told of the click. Both iterators
    // are used before the log is cleared, which would invalidate them.
    EXPECT_LT (selectedAt, clickedAt);
    model.log.clear();
    item1.mouseUp (mouseEventAt (item1, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
    // The release after a selecting press must not report the click a second time.
    EXPECT_TRUE (model.log.empty());

    item1.mouseDown (mouseEventAt (item1, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (model.log.empty()) << "a press on the selected item waits for mouse-up";
    item1.mouseUp (mouseEventAt (item1, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (model.take(), (std::vector<juce::String> { "clicked 1" })) << "no selection change";

    click (1, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (model.take(), (std::vector<juce::String> { "clicked 1" })) << "right click keeps the selection";
    EXPECT_EQ (grid.getLastSelectedItem(), 1);

    auto& item2 = itemAt (2);
    // The press alone is enough here, as item 2 is not selected yet.
    item2.mouseDown (mouseEventAt (item2, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (grid.getLastSelectedItem(), 2) << "right click on another item selects it";
    EXPECT_EQ (model.log.back(), "clicked 2");

    model.log.clear();
    item2.mouseDoubleClick (mouseEventAt (item2, { 5, 5 }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (model.take(), (std::vector<juce::String> { "double 2" }));

    // Press, release and double click are each sent to the disabled item, since each has its own
    // handler.
    item2.setEnabled (false);
    item2.mouseDown (mouseEventAt (item2, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
    item2.mouseUp (mouseEventAt (item2, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
    item2.mouseDoubleClick (mouseEventAt (item2, { 5, 5 }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_TRUE (model.log.empty()) << "a disabled item ignores the mouse";

    // The point lies right of the last item, which ends at x = 170, and goes to the grid itself. A
    // background click is reported on release.
    grid.mouseUp (mouseEventAt (grid, { 250, 150 }, {}));
    EXPECT_EQ (model.take(), (std::vector<juce::String> { "background" }));
}

TEST_F (GridFixture, DragOnSelectedItemDoesNotSelectAtMouseUp)
{
    place ({ { 0, 0, 50, 50 }, { 60, 0, 50, 50 } });
    // In this mode a press may turn out to be the start of a scroll, so the grid cannot select at
    // once.
    grid.getViewport()->setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);

    auto& item0 = itemAt (0);
    item0.mouseDown (mouseEventAt (item0, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (model.log.empty()) << "a viewport that scrolls on drag delays the selection";
    // Pressed and released at the same point without a drag between, so the release selects the
    // item.
    item0.mouseUp (mouseEventAt (item0, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (grid.getLastSelectedItem(), 0);
}

TEST_F (GridFixture, SelectingScrollsVerticallyOnly)
{
    std::vector<juce::Rectangle<int>> rects;
    for (int i = 0; i < 10; ++i)
        rects.push_back ({ 0, i * 100, 50, 80 });
    place (rects);
    // Wider than the 300 pixel grid, so that there is room to scroll sideways and the unchanged x
    // position means something.
    model.contentSize = juce::Point<int> (600, 1000);
    grid.updateContent();

    auto* vp = grid.getViewport();
    // Item columns span x 0 to 50, so at 40 they are partly out of view; a grid that also scrolled
    // sideways would move back to 0.
    vp->setViewPosition (40, 0);
    const int startX = vp->getViewPositionX();

    grid.selectItem (5);
    // Item 5 covers y 500 to 580 and lies below the view, so the view moves just far enough to
    // show its bottom. The height is asked for because the horizontal scroll bar takes part of it.
    EXPECT_EQ (vp->getViewPositionY(), 580 - vp->getViewHeight()) << "bottom edge into view";
    EXPECT_EQ (vp->getViewPositionX(), startX);

    grid.selectItem (1);
    // Item 1 starts at y = 100, above the current view, so this time its top edge is aligned.
    EXPECT_EQ (vp->getViewPositionY(), 100) << "top edge into view";

    grid.selectItem (9, true);
    EXPECT_EQ (vp->getViewPositionY(), 100) << "dontScroll";
}

TEST_F (GridFixture, ItemsWithoutComponentsStayEmpty)
{
    model.nullItems = { 1 };
    model.items = { { 0, 0, 50, 50 }, { 0, 0, 50, 50 }, { 0, 0, 50, 50 } };
    grid.setModel (&model);
    EXPECT_EQ (grid.getComponentForItem (1), nullptr);
    // The grid keeps an empty child for the item, so child indices in the viewed component still
    // match item indices.
    EXPECT_EQ (grid.getViewport()->getViewedComponent()->getChildComponent (1)->getBounds().getWidth(), 0);
    EXPECT_EQ (grid.getNumItemComponents(), 3) << "every item has a live component";
}

TEST_F (GridFixture, AccessibilityTableReportsItems)
{
    TazuUiTest::TestWindow window (grid, 300, 200);
    // JUCE gives out accessibility handlers only for components that are in a window, so this has
    // to come before the handler is asked for.
    ASSERT_TRUE (window.waitUntilShowing());
    place ({ { 0, 0, 50, 50 }, { 60, 0, 50, 50 } });
    auto* handler = grid.getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::list);
    auto* table = handler->getTableInterface();
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->getNumRows(), 2);
    auto* row = table->getRowHandler (1);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getTitle(), "card 1");
    // Maps the handler back to its row, the reverse of getRowHandler.
    EXPECT_EQ (table->getRowSpan (*row)->begin, 1);

    // Toggle selects on the first call and deselects on the second.
    row->getActions().invoke (juce::AccessibilityActionType::toggle);
    EXPECT_TRUE (grid.isItemSelected (1));
    EXPECT_TRUE (row->getCurrentState().isSelected());
    row->getActions().invoke (juce::AccessibilityActionType::toggle);
    EXPECT_FALSE (grid.isItemSelected (1));
    model.log.clear();
    row->getActions().invoke (juce::AccessibilityActionType::press);
    // Press ends in the same callback as the return key, even though item 1 has just been
    // deselected.
    EXPECT_EQ (model.log.back(), "return 1");
}

namespace
{
/** Cards that show their selection, as the content area's do. */
class CardModel : public Tazu::GridViewModel
{
public:
    // Holds only what the user causes; layout calls are left out, so whole logs can be compared
    // after a click.
    std::vector<juce::String> log;
    int count = 30;

    struct Card : juce::Component
    {
        bool selected = false;
        int index = 0;
        // Raised on each paint and set back to 0 by the test, to show which cards were drawn.
        int paints = 0;
        Card() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics& g) override
        {
            ++paints;
            g.setColour (selected ? juce::Colour (0xff1ab188) : juce::Colour (0xff29333f));
            g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (2.0f), 8.0f);
            g.setColour (juce::Colours::whitesmoke);
            g.setFont (16.0f);
            // The label counts from 1, so item 0 reads Card 1 in a snapshot.
            g.drawText ("Card " + juce::String (index + 1), getLocalBounds(), juce::Justification::centred);
        }
    };

    int getNumItems() override { return count; }

    juce::Component* refreshComponentForItem (int index, bool isSelected, juce::Component* existing) override
    {
        // Null both when there is no component yet and when it is of another type; either way it
        // is replaced, and deleting null is harmless.
        auto* card = dynamic_cast<Card*> (existing);
        if (card == nullptr)
        {
            delete existing;
            card = new Card();
            card->setSize (150, 100);
        }
        card->index = index;
        card->selected = isSelected;
        // Changing the fields draws nothing by itself, so a reused card would keep its old look
        // without this.
        card->repaint();
        return card;
    }

    void itemClicked (int index, const juce::MouseEvent& e) override
    {
        // Tells right clicks from left ones, so a test can see which button arrived.
        log.push_back ((e.mods.isPopupMenu() ? "menu " : "clicked ") + juce::String (index));
    }
    void backgroundClicked (const juce::MouseEvent&) override { log.push_back ("background"); }
    void returnKeyPressed (int index) override { log.push_back ("return " + juce::String (index)); }
    void selectedItemsChanged (int index) override { log.push_back ("selected " + juce::String (index)); }
};

struct Page : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff212a30)); }
};
} // namespace

TEST (GridViewWindow, RealMouseAndKeys)
{
    NarrowScrollBars lookAndFeel;
    CardModel model;
    Page page;
    GridView grid ("cards");
    grid.setLookAndFeel (&lookAndFeel);
    grid.setColour (GridView::backgroundColourId, juce::Colour (0xff212a30));
    grid.horizontalGap = 20;
    grid.verticalGap = 20;
    page.addAndMakeVisible (grid);
    // Four cards need 4 * 150 + 3 * 20 = 660 of the 692 pixels beside the scroll bar; a fifth
    // would need 830.
    grid.setBounds (10, 10, 700, 360);
    grid.setModel (&model);

    TazuUiTest::TestWindow window (page, 720, 380);
    ASSERT_TRUE (window.waitUntilShowing (true));
    EXPECT_TRUE (grid.isOpaque());

    // Four cards of 150 fit in a row of 692: rows of 4, 30 items -> 8 rows, 960 high.
    EXPECT_EQ (grid.getViewport()->getViewedComponent()->getHeight(), 8 * 100 + 7 * 20);
    EXPECT_TRUE (grid.getVerticalScrollBar().isVisible());

    // Worked out at each call, so it follows the view after scrolling.
    auto centreOf = [&] (int index)
    { return grid.getComponentForItem (index)->getScreenBounds().getCentre(); };

    // Real input arrives through the X server: wait until it has been handled.
    auto settles = [] (std::function<bool()> done)
    {
        // Two checks are made: the state must be reached within the limit and still hold after
        // another 100 of pumping. An extra event that moves the selection on would otherwise go
        // unnoticed.
        if (! TazuTest::pumpUntil (done, 3000))
            return false;
        TazuUiTest::pump (100);
        return done();
    };
    auto selectedIs = [&] (int index)
    { return settles ([&grid, index]
                      { return grid.getLastSelectedItem() == index; }); };
    auto lastLogIs = [&] (const juce::String& entry)
    { return settles ([&model, entry]
                      { return ! model.log.empty() && model.log.back() == entry; }); };

    TazuUiTest::realClick (centreOf (5));
    ASSERT_TRUE (lastLogIs ("clicked 5"));
    EXPECT_EQ (grid.getLastSelectedItem(), 5);
    EXPECT_TRUE (grid.hasKeyboardFocus (true)) << "a click moves the focus into the grid";
    // The selection change was logged just before the click, the same order as with simulated
    // events.
    EXPECT_EQ (model.log[model.log.size() - 2], "selected 5");

    TazuUiTest::realKey ("Down");
    // One row holds four cards, so down goes from 5 to 9.
    EXPECT_TRUE (selectedIs (9));
    TazuUiTest::realKey ("Right");
    EXPECT_TRUE (selectedIs (10));
    TazuUiTest::realKey ("Right");
    TazuUiTest::realKey ("Right");
    // These keys are sent without waiting in between, so the steps are read from the log
    // afterwards. Card 11 ends its row, and the second right must leave no entry.
    TazuUiTest::realKey ("Home");
    ASSERT_TRUE (selectedIs (0));
    // The search runs backwards to find the latest match. In a reverse iterator, minus 1 is the
    // entry logged next, and minus 2 the one after that.
    const auto afterRights = std::find (model.log.rbegin(), model.log.rend(), "selected 10");
    ASSERT_NE (afterRights, model.log.rend());
    EXPECT_EQ (*(afterRights - 1), "selected 11") << "one step right, then no wrap to the next row";
    EXPECT_EQ (*(afterRights - 2), "selected 0");

    TazuUiTest::realKey ("End");
    EXPECT_TRUE (selectedIs (29));
    EXPECT_GT (grid.getViewport()->getViewPositionY(), 0) << "the last card was scrolled into view";
    TazuUiTest::realKey ("Home");
    EXPECT_TRUE (selectedIs (0));
    EXPECT_EQ (grid.getViewport()->getViewPositionY(), 0);
    TazuUiTest::realKey ("Return");
    EXPECT_TRUE (lastLogIs ("return 0"));

    // The last argument picks the button, 3 being the right one.
    TazuUiTest::realClick (centreOf (2), 1, 3);
    EXPECT_TRUE (lastLogIs ("menu 2"));
    EXPECT_EQ (grid.getLastSelectedItem(), 2) << "right click selects another item";
    model.log.clear();
    TazuUiTest::realClick (centreOf (2), 1, 3);
    EXPECT_TRUE (lastLogIs ("menu 2"));
    EXPECT_EQ (model.log, (std::vector<juce::String> { "menu 2" })) << "right click on the selection keeps it";

    // Empty space right of the last card of the first row is background.
    const auto gap = grid.getScreenBounds().getTopLeft() + juce::Point<int> (690 - 12, 50);
    model.log.clear();
    TazuUiTest::realClick (gap);
    EXPECT_TRUE (lastLogIs ("background"));
    EXPECT_EQ (model.log, (std::vector<juce::String> { "background" }));

    TazuUiTest::realKey ("Down");
    // The background click kept card 2 selected, so down leads to 6.
    EXPECT_TRUE (selectedIs (6));
    TazuUiTest::saveSnapshot (page, "grid-cards");

    // Every item has a live component, but only those in the visible area are painted.
    auto cardAt = [&] (int i)
    { return dynamic_cast<CardModel::Card*> (grid.getComponentForItem (i)); };
    // Rows are 120 apart, so row 2 now starts at the top. The 360 high view covers y 240 to 600
    // and thus rows 2 to 4, cards 8 to 19; row 5 starts exactly at 600 and stays out.
    grid.getViewport()->setViewPosition (0, 240);
    // Lets the repaints caused by scrolling finish before the counters are reset.
    TazuUiTest::pump (100);
    for (int i = 0; i < model.count; ++i)
        cardAt (i)->paints = 0;
    page.repaint();
    // Card 8 is the first one in view; once it is painted, the pass asked for above has run.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return cardAt (8)->paints > 0; },
                                      3000));
    const auto view = grid.getViewport()->getViewArea();
    for (int i = 0; i < model.count; ++i)
    {
        // The bounds of the card's parent and the view area share the coordinates of the viewed
        // component, so they can be compared directly.
        const bool inView = cardAt (i)->getParentComponent()->getBounds().intersects (view);
        EXPECT_EQ (cardAt (i)->paints > 0, inView) << "card " << i;
    }

    model.count = 4;
    grid.updateContent();
    EXPECT_EQ (grid.getLastSelectedItem(), -1) << "selection 6 trimmed";
    EXPECT_EQ (grid.getNumItemComponents(), 4);
    // No fixture does this here, and the look and feel must not be destroyed while the grid still
    // uses it.
    grid.setLookAndFeel (nullptr);
}

TEST (GridViewDrag, DragStartsInTheNearestContainer)
{
    // Adds a drag description chosen by the test and keeps the item set the grid passed in with
    // the request.
    struct DragModel : RecordingModel
    {
        juce::var description;
        juce::var getDragSourceDescription (const juce::SparseSet<int>& items) override
        {
            dragged = items;
            return description;
        }
        juce::SparseSet<int> dragged;
    };

    // The grid's parent, and so the container in which the drag is expected to start.
    struct Container : juce::Component, juce::DragAndDropContainer
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    } container;

    DragModel model;
    model.items = { { 0, 0, 50, 50 }, { 0, 0, 50, 50 } };
    GridView grid ("grid");
    container.addAndMakeVisible (grid);
    grid.setBounds (0, 0, 300, 200);
    grid.setModel (&model);
    TazuUiTest::TestWindow window (container, 300, 200);
    ASSERT_TRUE (window.waitUntilShowing());

    ASSERT_TRUE (window.waitUntilShowing (true));
    const auto from = grid.getComponentForItem (1)->getScreenBounds().getCentre();
    auto moveTo = [] (juce::Point<int> p)
    {
        // Pumping after each step makes the moves arrive as separate events instead of one jump.
        TazuTest::realPointerMove (p);
        TazuUiTest::pump (100);
    };
    // Performs one whole drag and returns whether it became active and with which description.
    // When no drag is expected, the full waitMs passes; otherwise it is just an upper limit.
    auto dragFor = [&] (const juce::var& description, int waitMs)
    {
        model.description = description;
        TazuTest::realPointerMove (from);
        TazuTest::realPointerButton (1, true);
        TazuUiTest::pump (100);
        // The pointer has to move away from where it was pressed before a press counts as a drag,
        // hence the two steps.
        moveTo (from + juce::Point<int> (20, 20));
        moveTo (from + juce::Point<int> (40, 30));
        const bool active = TazuTest::pumpUntil ([&]
                                                 { return container.isDragAndDropActive(); },
                                                 waitMs);
        // Read before the button is released, as the description is gone once the drag has ended.
        const auto seen = container.getCurrentDragDescription();
        TazuTest::realPointerButton (1, false);
        TazuUiTest::pump (100);
        // Waits for the drag to end, so that the next call does not see it as its own.
        TazuTest::pumpUntil ([&]
                             { return ! container.isDragAndDropActive(); },
                             3000);
        return std::make_pair (active, seen);
    };

    EXPECT_FALSE (dragFor ({}, 500).first) << "a void description starts nothing";
    EXPECT_FALSE (dragFor ("", 500).first) << "nor does an empty string";
    // The press still selected the item, although no drag came of it.
    EXPECT_EQ (grid.getLastSelectedItem(), 1);

    const auto started = dragFor ("card", 5000);
    EXPECT_TRUE (started.first);
    EXPECT_EQ (started.second, juce::var ("card"));
    EXPECT_TRUE (model.dragged.contains (1)) << "the selection is dragged";

    const auto image = grid.createSnapshotOfItems();
    // The selected item is 50 wide, drawn at scale 2 into an image of 100 pixels.
    EXPECT_EQ (image.getImage().getWidth(), 100) << "twice the grid's scale";
    EXPECT_FLOAT_EQ ((float) image.getScale(), 2.0f);
}

TEST (GridViewWheel, WheelGoesToTheVerticalBar)
{
    RecordingModel model;
    // Ten times the height of the grid, so there is something to scroll, though the one item is
    // small.
    model.contentSize = juce::Point<int> (200, 2000);
    model.items = { { 0, 0, 50, 50 } };
    GridView grid ("grid");
    grid.setSize (200, 200);
    grid.setModel (&model);
    ASSERT_TRUE (grid.getVerticalScrollBar().isVisible());

    juce::MouseWheelDetails wheel {};
    // A negative delta scrolls down; the remaining fields are zero from the braces.
    wheel.deltaY = -0.5f;
    grid.mouseWheelMove (mouseEventAt (grid, { 10, 10 }, {}), wheel);
    TazuUiTest::pump();
    EXPECT_GT (grid.getViewport()->getViewPositionY(), 0);
    // The scroll range came from the model's own content size, so that it was asked for is checked
    // too.
    EXPECT_TRUE (model.contains ("contentSize"));
}
