/*
 * Drives the expansions header against the real product manager and the local content service,
 * without opening its menus: the tests build the filter menu to read its entries and hand item ids
 * straight to chooseFilterItem and runBulkItem. What the header did is then read from its
 * callback, the manager's queue and the files in the library folder. Queue tests only force
 * statuses, while verification and uninstall need products that were really downloaded. Those
 * installs have to come before the slow download starts, because install waits for an empty queue.
 */
#include "HeadersFixture.h"
#include "UiTestSupport.h"

#include "views/common/GUI_Button.h"
#include "views/common/GUI_HeaderText.h"
#include "views/common/GUI_ProgressBar.h"
#include "views/headers/GUI_ExpHeader.h"

#include <TextEditorEx.h>

namespace
{
// One menu line reduced to what the tests compare. A default-constructed entry equals a separator,
// which is why the expected list can write one as {}.
struct MenuEntry
{
    juce::String text; // empty for a separator
    int id = 0;
    bool ticked = false;

    bool operator== (const MenuEntry& other) const { return text == other.text && id == other.id && ticked == other.ticked; }
};

// Flattens the menu in display order. It also checks on the way that no item is disabled, so a
// test that reads the menu through it gets that check too.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        EXPECT_TRUE (item.isSeparator || item.isEnabled) << item.text;
        entries.push_back ({ item.isSeparator ? juce::String() : item.text, item.itemID, item.isTicked });
    }
    return entries;
}

// GoogleTest finds this operator by the argument's namespace and uses it to print both lists when
// a menu differs.
std::ostream& operator<< (std::ostream& os, const MenuEntry& e)
{
    return os << "{" << e.text << " " << e.id << (e.ticked ? " ticked" : "") << "}";
}
} // namespace

class ExpHeaderTest : public HeadersTest
{
protected:
    std::unique_ptr<GUI_ExpHeader> makeHeader()
    {
        auto header = std::make_unique<GUI_ExpHeader> (behaviour, *manager, *formatter);
        // Only the width is set here; the height stays the one the header chose in its
        // constructor.
        header->setSize (900, header->getHeight());
        // The order matters to the uninstall test, since the bulk actions walk this list from
        // front to back.
        header->expansionIds = { padsId, bassId, leadsId, keysId };
        return header;
    }

    // The folder that the catalogue's "$welko$/" prefix stands for: "$welko$/Pads/Pad 0.wks" ends
    // up as Pads/Pad 0.wks below it.
    juce::File library() const { return juce::File (manager->getFamilyFolder ("welko")); }

    /** Downloads the product from the service: installed, with its file list. */
    void install (int id)
    {
        setStatus (id, product::Instance::download);
        manager->queueDownload (id, false);
        // Both conditions are needed: the queue has to be empty and the product itself has to have
        // finished its action.
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return manager->getQueueSize() == 0 && manager->getProduct (id).isIdle(); }));
        ASSERT_EQ (manager->getProduct (id).status.load(), product::Instance::installed);
    }

    // The ids come in the fixed order pads, bass, leads, keys, whatever their places in the queue,
    // so comparing this list tests which products are queued and not their order. A position of -1
    // means not queued.
    std::vector<int> queuedIds() const
    {
        std::vector<int> ids;
        for (auto id : { padsId, bassId, leadsId, keysId })
            if (manager->getQueuePosition (id) >= 0)
                ids.push_back (id);
        return ids;
    }
};

TEST_F (ExpHeaderTest, LayoutOfTheRow)
{
    auto header = makeHeader();
    // A fresh header is 10 wide and 101 high until its parent gives it a width.
    EXPECT_EQ (GUI_ExpHeader (behaviour, *manager, *formatter).getBounds(), juce::Rectangle<int> (0, 0, 10, 101));
    EXPECT_EQ (header->getTitle(), "expansions");

    // The bounds are relative to the header at width 900. Only the cancel button is written from
    // the right edge: 900 - 107 puts it at x 793. It and the progress bar start hidden because
    // nothing is being downloaded.
    const struct
    {
        juce::Component* child;
        juce::Rectangle<int> bounds;
        bool visible;
    } cases[] = {
        { find<GUI_HeaderText> (*header, "Expansions"), { 0, 0, 471, 40 }, true },
        { &header->searchBox, { 0, 54, 472, 47 }, true },
        { find<GUI_Button> (*header, "Filter"), { 482, 54, 85, 47 }, true },
        { find<GUI_Button> (*header, "menu"), { 577, 54, 47, 47 }, true },
        { find<GUI_ProgressBar> (*header, ""), { 230, 28, 580, 4 }, false },
        { find<GUI_Button> (*header, "Cancel"), { 900 - 107, 11, 13, 13 }, false },
    };
    for (const auto& c : cases)
    {
        // Checked before the name is read for the trace, which would dereference a null child.
        ASSERT_NE (c.child, nullptr);
        SCOPED_TRACE (c.child->getName());
        EXPECT_EQ (c.child->getBounds(), c.bounds);
        EXPECT_EQ (c.child->isVisible(), c.visible);
    }
    EXPECT_TRUE (find<GUI_Button> (*header, "Filter")->icon.isEmpty()) << "the filter button shows its name";
    EXPECT_FALSE (find<GUI_Button> (*header, "menu")->icon.isEmpty());
}

TEST_F (ExpHeaderTest, FilterAndSortChoicesReachTheCallback)
{
    auto header = makeHeader();
    std::vector<std::pair<int, int>> reported;
    header->onFilterChanged = [&] (int filter, int sort)
    { reported.emplace_back (filter, sort); };

    // Item ids carry the choice: a filter is its id minus 1 and a sort order its id minus 100.
    // "New" with id 7 is therefore filter 6, and "Purchase Date" with id 102 is sort 2. The ids do
    // not follow the display order.
    const std::vector<MenuEntry> initial {
        { "Owned", 1, true },
        { "Installed", 2, false },
        {},
        { "New", 7, false },
        { "Free", 6, false },
        { "Not installed", 3, false },
        { "Outdated", 4, false },
        {},
        { "Alphabetical", 101, true },
        { "Purchase Date", 102, false },
        { "Release Date", 103, false },
    };
    EXPECT_EQ (entriesOf (header->makeFilterMenu()), initial);

    // Each choice keeps the other kind's value.
    const struct
    {
        const char* item;
        int filter, sort;
    } cases[] = {
        { "Installed", 1, 1 },
        { "Release Date", 1, 3 },
        { "New", 6, 3 },
        { "Free", 5, 3 },
        { "Not installed", 2, 3 },
        { "Purchase Date", 2, 2 },
        { "Outdated", 3, 2 },
        { "Owned", 0, 2 },
        { "Alphabetical", 0, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        const auto entries = entriesOf (header->makeFilterMenu());
        const auto entry = std::find_if (entries.begin(), entries.end(), [&] (auto& e)
                                         { return e.text == c.item; });
        ASSERT_NE (entry, entries.end());
        reported.clear();
        // The id is taken from the menu by its text, so a wrong id in the menu shows up here as a
        // wrong filter or sort.
        header->chooseFilterItem (entry->id);
        ASSERT_EQ (reported.size(), 1u);
        EXPECT_EQ (reported.front(), std::make_pair (c.filter, c.sort));
        EXPECT_EQ (header->getFilter(), c.filter);
        EXPECT_EQ (header->getSort(), c.sort);

        for (const auto& e : entriesOf (header->makeFilterMenu()))
            if (e.text.isNotEmpty())
            {
                // Exactly one filter and one sort are ticked. After "Release Date" the state is 1
                // and 3, so id 2 (2 - 1) and id 103 (103 - 100) have to be ticked and the others
                // not.
                EXPECT_EQ (e.ticked, e.text == c.item || (e.id > 100 ? e.id - 100 == c.sort : e.id - 1 == c.filter)) << e.text;
            }
    }

    reported.clear();
    // JUCE returns 0 from a menu closed without a choice, so no item may use that id.
    header->chooseFilterItem (0); // the menu was dismissed
    EXPECT_TRUE (reported.empty());
}

TEST_F (ExpHeaderTest, TheSearchBoxReportsEveryKeystrokeAndTheClear)
{
    auto header = makeHeader();
    // Real clicks and keys go to the screen, so the header needs a window that is already showing.
    TazuUiTest::TestWindow window (*header, 900, 101);
    ASSERT_TRUE (window.waitUntilShowing (true));

    auto& box = header->searchBox;
    auto* editor = find<Tazu::TextEditorEx> (box, "search");
    auto* clear = find<juce::TextButton> (box, "clear search");
    ASSERT_TRUE (editor != nullptr && clear != nullptr);
    // These bounds are relative to the search box, which is 472 wide: the clear button starts at x
    // 432.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (62, 10, 409, 27));
    EXPECT_EQ (clear->getBounds(), juce::Rectangle<int> (472 - 40, 15, 20, 20));
    EXPECT_EQ (editor->getTextToShowWhenEmpty(), "search all expansions");
    EXPECT_EQ (clear->getButtonText(), "search search");
    EXPECT_FALSE (clear->isVisible());

    juce::StringArray reports;
    box.onTextChanged = [&] (const juce::String& text)
    { reports.add (text); };

    TazuUiTest::realClick (editor->getScreenBounds().getCentre());
    // Keys go to the component with the focus. Typing before the click has been handled would lose
    // the first letters.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return editor->hasKeyboardFocus (false); }));
    for (auto* key : { "p", "a", "d" })
        TazuUiTest::realKey (key);
    EXPECT_TRUE (clear->isVisible());
    TazuUiTest::realKey ("BackSpace");
    EXPECT_EQ (box.getText(), "pa");

    TazuUiTest::realClick (clear->getScreenBounds().getCentre());
    TazuUiTest::pump (100);
    // One report for each change: three letters, the BackSpace and the clear, which reports the
    // empty text once.
    EXPECT_EQ (reports, juce::StringArray ({ "p", "pa", "pad", "pa", "" }));
    EXPECT_EQ (box.getText(), "");
    EXPECT_FALSE (clear->isVisible());
}

TEST_F (ExpHeaderTest, InstallAllAndUpdateAllQueueTheSameProducts)
{
    auto header = makeHeader();
    for (auto item : { 1, 2 })
    {
        SCOPED_TRACE (item == 1 ? "Install All" : "Update All");
        // The statuses are set again for each item, because the pass before has already queued two
        // of these products.
        setStatus (padsId, product::Instance::download);
        setStatus (bassId, product::Instance::update);
        setStatus (leadsId, product::Instance::installed);
        setStatus (keysId, product::Instance::notAvailable);
        header->runBulkItem (item);
        EXPECT_EQ (queuedIds(), (std::vector<int> { padsId, bassId }));
        EXPECT_EQ (manager->getQueuePosition (pluginId), -1) << "no other product of the family comes along";
        // The queue has to be empty before the next pass, or its leftovers would count as products
        // queued by the second item.
        manager->stopAll();
        TazuTest::pumpUntil ([&]
                             { return manager->getQueueSize() == 0; });
    }

    // The pads could be downloaded but are no longer listed, so the list alone decides what the
    // bulk action touches.
    header->expansionIds.clear();
    setStatus (padsId, product::Instance::download);
    header->runBulkItem (1);
    EXPECT_EQ (manager->getQueueSize(), 0) << "an empty list does nothing";
}

TEST_F (ExpHeaderTest, VerifyAllQueuesADeepVerificationOfEachIdleExpansion)
{
    for (auto id : { padsId, bassId, keysId })
        install (id);
    // This has to follow the installs: Big.wav needs about 500 seconds at the trickle rate, and
    // install would wait for the queue to empty.
    ASSERT_TRUE (startSlowDownload (leadsId));
    TazuService::Fault slowList; // the verifications stay queued while the test looks
    slowList.path = "/products/urls/*";
    slowList.delayMs = 1500;
    service->addFault (slowList);

    auto header = makeHeader();
    header->runBulkItem (3);
    for (auto id : { padsId, bassId, keysId })
        EXPECT_TRUE (manager->isQueuedForVerify (id)) << id;
    EXPECT_FALSE (manager->isQueuedForVerify (leadsId)) << "a busy product is skipped";
}

TEST_F (ExpHeaderTest, UninstallAllStopsAtTheFirstBusyExpansionAndCancelsIt)
{
    for (auto id : { padsId, bassId, keysId })
        install (id);
    ASSERT_TRUE (startSlowDownload (leadsId));
    const auto padsFile = library().getChildFile ("Pads/Pad 0.wks");
    const auto bassFile = library().getChildFile ("Bass/Bass.wks");
    const auto keysFile = library().getChildFile ("Keys/Keys.wks");
    ASSERT_TRUE (padsFile.existsAsFile() && bassFile.existsAsFile() && keysFile.existsAsFile());

    auto header = makeHeader(); // pads, bass, leads (downloading), keys
    // Item 4 is "Uninstall All". The walk meets pads and bass idle, then leads downloading.
    header->runBulkItem (4);

    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! padsFile.exists() && ! bassFile.exists(); }))
        << "the two before the busy one are uninstalled";
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getProduct (leadsId).isIdle() && manager->getQueueSize() == 0; }))
        << "the busy one is cancelled";
    EXPECT_TRUE (library().findChildFiles (juce::File::findFiles, true, "*.tazu-part").isEmpty());
    EXPECT_FALSE (library().getChildFile ("Leads/Big.wav").exists()) << "its partial download is removed";
    // A condition that stays false makes this a plain wait of 300 ms with messages running. It
    // gives a wrongly queued uninstall of the keys time to happen before the file is checked.
    TazuTest::pumpUntil ([]
                         { return false; },
                         300);
    EXPECT_TRUE (keysFile.existsAsFile()) << "the walk stopped before the last one";
    EXPECT_EQ (manager->getProduct (keysId).status.load(), product::Instance::installed);
    EXPECT_TRUE (manager->getProduct (keysId).isIdle());
}
