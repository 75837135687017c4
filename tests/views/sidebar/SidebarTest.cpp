/*
 * Checks the sidebar's layout, selection, stored family, update dots and queue badge against a
 * running manager and test service. Catalogue changes go out through announceProductsChanged or
 * refreshAndWait; the sidebar then rebuilds its family buttons on a later message and reports the
 * chosen index, which the fixture collects in selections. Tests therefore clear that list first,
 * trigger a change, and pump messages before they compare anything. The chosen family also goes
 * through the settings file, so the value stored before a rebuild decides what the rebuild
 * selects.
 */
#include "SidebarFixture.h"

#include <SettingsKeys.h>

namespace
{
// Gives the captions in the order of the button array, so a comparison with the manager's families
// checks order as well as content.
std::vector<juce::String> buttonTexts (const GUI_Sidebar& sidebar)
{
    std::vector<juce::String> texts;
    for (auto* button : sidebar.getFamilyButtons())
        texts.push_back (button->getButtonText());
    return texts;
}

// Gives one flag per family button in array order. The queue and settings buttons are not in that
// array, so a result of all false means that the choice lies outside the families.
std::vector<bool> toggles (const GUI_Sidebar& sidebar)
{
    std::vector<bool> on;
    for (auto* button : sidebar.getFamilyButtons())
        on.push_back (button->getToggleState());
    return on;
}
} // namespace

TEST_F (SidebarTest, BeforeTheFirstCatalogueOnlyTheQueueAndSettingsButtonsExist)
{
    EXPECT_TRUE (sidebar->getFamilyButtons().isEmpty());
    EXPECT_EQ (sidebar->getTitle(), "sidebar");
    EXPECT_EQ (sidebar->getDescription(), "sidebar");
    EXPECT_TRUE (sidebar->isFocusContainer());

    auto& queue = sidebar->getQueueButton();
    auto& settingsButton = sidebar->getSettingsButton();
    EXPECT_EQ (queue.getName(), "Queued...");
    EXPECT_EQ (queue.getButtonText(), "Queued...");
    EXPECT_EQ (settingsButton.getName(), "Settings");
    EXPECT_EQ (settingsButton.getButtonText(), "Settings");
    // Both fixed buttons share radio group 1 with the family buttons built later. That common
    // group is what makes choosing one view release the others.
    EXPECT_EQ (queue.getRadioGroupId(), 1);
    EXPECT_EQ (settingsButton.getRadioGroupId(), 1);
    // The fixed buttons hang from the bottom edge: at a height of 800 the queue button spans y =
    // 671 to 738 and the settings button starts at 743, 5 pixels lower. The viewport fills the
    // rest, from 145 to 666, again 5 pixels short of the queue button.
    EXPECT_EQ (queue.getBounds(), juce::Rectangle<int> (11, 800 - 129, 146, 67));
    EXPECT_EQ (settingsButton.getBounds(), juce::Rectangle<int> (11, 800 - 57, 146, 39));
    EXPECT_EQ (sidebar->getViewport().getBounds(), juce::Rectangle<int> (0, 145, 168, 800 - 129 - 150));
    EXPECT_EQ (queue.progressBar.getBounds(), juce::Rectangle<int> (12, 40, 125, 2));
    EXPECT_EQ (queue.progressBar.trackColour.getARGB(), 0x33242a3au);
    // Nothing may be reported before a catalogue exists, or a listener would be told to show a
    // view for a family that is not there.
    EXPECT_TRUE (selections.empty());
}

TEST_F (SidebarTest, TheCatalogueBuildsOneButtonPerFamilyAndSelectsTheFirst)
{
    refreshAndWait();

    const std::vector<juce::String> families { "Farnholt", "Miravel", "Welko" };
    ASSERT_EQ (manager->getFamilies(), families);
    EXPECT_EQ (buttonTexts (*sidebar), families);
    EXPECT_EQ (toggles (*sidebar), (std::vector<bool> { true, false, false }));
    // Exactly one report is expected: a rebuild that announced its selection twice would give { 0,
    // 0 }. The default choice is also written to the settings, as the next check shows.
    EXPECT_EQ (selections, std::vector<int> { 0 });
    EXPECT_EQ (storedFamily(), "Farnholt");

    for (int i = 0; i < 3; ++i)
    {
        auto* button = sidebar->getFamilyButtons()[i];
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (11, 44 * i, 146, 39)) << i;
        EXPECT_EQ (button->getRadioGroupId(), 1);
        EXPECT_TRUE (button->isToggleable());
        // Clicking must not flip the state by itself. The sidebar sets it as part of a selection,
        // so a second click on the chosen button cannot switch it off.
        EXPECT_FALSE (button->getClickingTogglesState());
        EXPECT_FALSE (button->hasUpdate);
        EXPECT_TRUE (button->isVisible());
    }
    auto* content = sidebar->getViewport().getViewedComponent();
    ASSERT_NE (content, nullptr);
    // Buttons repeat every 44 pixels, 39 of them button and 5 gap. The last one has no gap below,
    // so three need 2 * 44 + 39 = 127 pixels. The position is left out because the viewport moves
    // its content when it scrolls.
    EXPECT_EQ (content->getBounds().withPosition (0, 0), juce::Rectangle<int> (0, 0, 168, 44 * 3 - 5));

    // Taller than the list: no scroll bar; shorter: the list scrolls.
    EXPECT_FALSE (sidebar->getViewport().getVerticalScrollBar().isVisible());
    // At a height of 300 the viewport keeps 300 - 129 - 150 = 21 pixels, far less than the 127 of
    // the list.
    sidebar->setSize (168, 300);
    EXPECT_EQ (sidebar->getViewport().getHeight(), 300 - 129 - 150);
    EXPECT_TRUE (sidebar->getViewport().getVerticalScrollBar().isVisible());
    EXPECT_FALSE (sidebar->getViewport().getHorizontalScrollBar().isVisible());
    EXPECT_EQ (sidebar->getViewport().getScrollBarThickness(), 12);
}

TEST_F (SidebarTest, ARebuildSelectsTheStoredFamilyOnlyWhenItMatchesExactly)
{
    refreshAndWait();
    struct Row
    {
        const char* stored;
        int selected;
        const char* storedAfter;
    };
    // An exact match keeps the stored name. In the other rows the first family is chosen and its
    // name replaces the stored one, so the setting ends up naming a family that exists.
    const Row table[] = {
        { "Miravel", 1, "Miravel" },
        { "Welko", 2, "Welko" },
        { "miravel", 0, "Farnholt" }, // differs in case
        { "Gone", 0, "Farnholt" },
        { "", 0, "Farnholt" },
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE (row.stored);
        Tazu::Settings::write (*settings, Tazu::Settings::selectedFamily, row.stored);
        // Earlier reports must go, or the wait below would end at once with the result of the
        // previous row.
        selections.clear();
        announceProductsChanged();
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return ! selections.empty(); }));
        EXPECT_EQ (selections, std::vector<int> { row.selected });
        std::vector<bool> expected (3, false);
        expected[(size_t) row.selected] = true;
        EXPECT_EQ (toggles (*sidebar), expected);
        EXPECT_EQ (storedFamily(), row.storedAfter);

        // The choice is in the file, not only in memory.
        Tazu::JsonFile reread (settings->getFile());
        EXPECT_EQ (Tazu::Settings::read (reread, Tazu::Settings::selectedFamily), row.storedAfter);
    }
}

TEST_F (SidebarTest, ClicksSelectViewsAndOnlyFamiliesAreRemembered)
{
    refreshAndWait();
    auto& queue = sidebar->getQueueButton();
    auto& settingsButton = sidebar->getSettingsButton();
    auto click = [&] (juce::Button& button)
    {
        // triggerClick delivers its click through a later message, so the count beforehand shows
        // when the new report has arrived. A failed ASSERT inside the lambda leaves the lambda,
        // not the test.
        const auto before = selections.size();
        button.triggerClick();
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return selections.size() > before; }));
    };

    click (*sidebar->getFamilyButtons()[2]);
    EXPECT_EQ (selections.back(), 2);
    EXPECT_EQ (toggles (*sidebar), (std::vector<bool> { false, false, true }));
    EXPECT_EQ (storedFamily(), "Welko");

    click (queue);
    EXPECT_EQ (selections.back(), GUI_Sidebar::queueIndex);
    EXPECT_TRUE (queue.getToggleState());
    EXPECT_FALSE (settingsButton.getToggleState());
    // Leaving the families clears all three of their buttons, yet the stored name stays "Welko":
    // the queue and settings indices are never written as a family.
    EXPECT_EQ (toggles (*sidebar), (std::vector<bool> (3, false)));
    EXPECT_EQ (storedFamily(), "Welko");

    click (queue); // a second click keeps it chosen
    EXPECT_EQ (selections.back(), GUI_Sidebar::queueIndex);
    EXPECT_TRUE (queue.getToggleState());

    click (settingsButton);
    EXPECT_EQ (selections.back(), GUI_Sidebar::settingsIndex);
    EXPECT_TRUE (settingsButton.getToggleState());
    EXPECT_FALSE (queue.getToggleState());
    EXPECT_EQ (storedFamily(), "Welko");

    click (*sidebar->getFamilyButtons()[1]);
    EXPECT_EQ (selections.back(), 1);
    EXPECT_FALSE (settingsButton.getToggleState());
    EXPECT_FALSE (queue.getToggleState());
    EXPECT_EQ (storedFamily(), "Miravel");

    // Settings chosen, then the catalogue is read again: the stored family comes back.
    click (settingsButton);
    refreshAndWait();
    // The last family clicked was "Miravel" at index 1, and the settings click did not replace it.
    // The rebuild thus returns to 1 and takes the choice away from the settings view.
    EXPECT_EQ (selections.back(), 1);
    EXPECT_EQ (toggles (*sidebar), (std::vector<bool> { false, true, false }));
    EXPECT_FALSE (settingsButton.getToggleState());
}

TEST_F (SidebarTest, SeveralCatalogueChangesBeforeTheUpdateRebuildOnce)
{
    refreshAndWait();
    // The property marks this button object. A rebuild that creates new buttons loses the mark,
    // while one that reused the old button would keep it.
    sidebar->getFamilyButtons()[0]->getProperties().set ("built before", true);
    selections.clear();
    for (int i = 0; i < 4; ++i)
        announceProductsChanged();
    EXPECT_TRUE (selections.empty()) << "the rebuild is asynchronous";
    // A fixed pumping time is needed here. Waiting until the first report arrives would stop too
    // early to notice a second or third rebuild.
    ViewTest::pump (100);
    EXPECT_EQ (selections, std::vector<int> { 0 });
    EXPECT_FALSE (sidebar->getFamilyButtons()[0]->getProperties().contains ("built before")) << "the buttons were made again";
    EXPECT_EQ (sidebar->getFamilyButtons().size(), 3);

    // A state change alone refreshes the dots and selects nothing.
    selections.clear();
    // The notice goes straight to the sidebar through its listener interface, without a change in
    // the manager, so the test sees the effect of this one callback alone.
    static_cast<ProductManager::Listener&> (*sidebar).productStateChanged (120101);
    ViewTest::pump (100);
    EXPECT_TRUE (selections.empty());
}

TEST_F (SidebarTest, WithoutFamiliesTheFirstIndexIsStillShownAndNothingStored)
{
    // Signed out: the catalogue is gone, the next rebuild has no family.
    refreshAndWait();
    // A name other than the first family makes an unwanted write visible. It is stored before the
    // reset so that the rebuild finds it while the list is empty.
    Tazu::Settings::write (*settings, Tazu::Settings::selectedFamily, "Welko");
    manager->reset();
    ASSERT_TRUE (manager->getFamilies().empty());
    selections.clear();
    announceProductsChanged();
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! selections.empty(); }));
    // Index 0 is reported even though no button exists for it, so a receiver must cope with an
    // index beyond the family list.
    EXPECT_EQ (selections, std::vector<int> { 0 });
    EXPECT_TRUE (sidebar->getFamilyButtons().isEmpty());
    EXPECT_EQ (sidebar->getViewport().getViewedComponent()->getHeight(), 0);
    // With no family to put in its place, the stored name survives, unlike the case where families
    // exist but none matches. A later rebuild can then find "Welko" again.
    EXPECT_EQ (storedFamily(), "Welko");
}

TEST_F (SidebarTest, AFamilyShowsItsDotWhileOneOfItsProductsHasAnUpdate)
{
    refreshAndWait();
    // Puts the products into a known state, so that the dots seen later come from the changes made
    // here.
    markAllNotInstalled();
    auto dots = [this]
    {
        std::vector<bool> flags;
        for (auto* button : sidebar->getFamilyButtons())
            flags.push_back (button->hasUpdate);
        return flags;
    };
    EXPECT_EQ (dots(), (std::vector<bool> (3, false)));

    setStatus (120101, product::Instance::update); // a Farnholt expansion
    EXPECT_EQ (dots(), (std::vector<bool> { true, false, false }));
    setStatus (130001, product::Instance::update); // the Miravel plug-in
    setStatus (120102, product::Instance::update);
    EXPECT_EQ (dots(), (std::vector<bool> { true, true, false }));

    setStatus (120101, product::Instance::installed);
    EXPECT_EQ (dots(), (std::vector<bool> { true, true, false })) << "another Farnholt product still has one";
    setStatus (120102, product::Instance::installed);
    // Leaving the update state for any other one ends a product's share in the dot: "incompatible"
    // clears Miravel just as "installed" clears Farnholt.
    setStatus (130001, product::Instance::incompatible);
    EXPECT_EQ (dots(), (std::vector<bool> (3, false)));

    // Changes of one message are counted together: in, out and in again, and a second one.
    for (const auto status : { product::Instance::update, product::Instance::installed, product::Instance::update })
        manager->updateProduct (120101, [status] (product::Instance& product)
                                { product.status = status; });
    manager->updateProduct (120102, [] (product::Instance& product)
                            { product.status = product::Instance::update; });
    ViewTest::pump (30);
    EXPECT_EQ (dots(), (std::vector<bool> { true, false, false }));
    setStatus (120101, product::Instance::installed);
    EXPECT_EQ (dots(), (std::vector<bool> { true, false, false })) << "120102 still has one";
    setStatus (120102, product::Instance::installed);
    EXPECT_EQ (dots(), (std::vector<bool> (3, false)));

    // A rebuild keeps the dots of the products' states.
    setStatus (110104, product::Instance::update);
    announceProductsChanged();
    ViewTest::pump (100);
    EXPECT_EQ (dots(), (std::vector<bool> { false, false, true }));
}

TEST_F (SidebarTest, TheQueueButtonCountsTheRealQueueAndShowsItsProgress)
{
    refreshAndWait();
    markAllNotInstalled();

    // Downloads that stay running: file bodies trickle in.
    TazuService::Fault slow;
    slow.path = "/files/*";
    slow.body = TazuService::Fault::Body::trickle;
    slow.trickleBytesPerSecond = 2000;
    service->addFault (slow);

    auto& queue = sidebar->getQueueButton();
    // Works out the badge anew from the latest count at each call, since its width depends on the
    // text.
    const auto countBadge = [&]
    { return queue.badgeBounds (juce::String (formatter->lastQueueSize)); };
    EXPECT_EQ (formatter->lastQueueSize, 0);
    EXPECT_EQ (countBadge(), juce::Rectangle<float> (146 - 20 - 8, 12, 16, 16)); // "0"

    for (int id : { 120101, 120103, 130101 })
        manager->queueDownload (id, false);
    // The byte total is awaited too, because the sizes and the percentage checked below need more
    // than the queue count.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return formatter->lastQueueSize >= 3 && formatter->totalBytes > 0; }));
    EXPECT_EQ (formatter->lastQueueSize, manager->getQueueSize());
    ViewTest::pump (100);

    const auto image = ViewTest::paintedImage (queue);
    const auto badge = countBadge();
    EXPECT_EQ (badge.getRight(), 146 - 12);
    // The badge is a 16-pixel circle in the text colour, on the dark button.
    EXPECT_LE (ViewTest::colourDistance (image.getPixelAt ((int) badge.getX() + 2, (int) badge.getCentreY()), juce::Colour (0xff94aac2)), 3);
    EXPECT_LE (ViewTest::colourDistance (image.getPixelAt ((int) badge.getX() - 2, (int) badge.getCentreY()), juce::Colour (0xff0e1014)), 3);
    EXPECT_LE (ViewTest::colourDistance (image.getPixelAt ((int) badge.getX(), (int) badge.getY()), juce::Colour (0xff0e1014)), 3) << "round, so its corner is not filled";
    // The count is drawn in the button's colour inside the badge.
    EXPECT_TRUE (ViewTest::areaContains (image, badge.reduced (3).toNearestInt(), juce::Colour (0xff0e1014), 30));
    // Sizes and percentage below the bar.
    EXPECT_TRUE (formatter->percentText.endsWith ("%")) << formatter->percentText;
    EXPECT_TRUE (ViewTest::areaContains (image, { 10, 45, 60, 16 }, juce::Colour (0xff94aac2), 8)) << "downloaded size";
    EXPECT_TRUE (ViewTest::areaContains (image, { 100, 45, 36, 16 }, juce::Colour (0xff94aac2), 8)) << "percentage";
    EXPECT_DOUBLE_EQ (queue.progressBar.progress, formatter->progress);

    manager->cancelAll (false);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return formatter->lastQueueSize == 0; },
                                      20000));
    // An empty queue must put the bar back to zero; otherwise the share reached before the cancel
    // would stay visible.
    EXPECT_EQ (queue.progressBar.progress, 0.0);
}

TEST_F (SidebarTest, TheCountBadgeGrowsLeftFromTwelvePixelsInsideTheRightEdge)
{
    auto& queue = sidebar->getQueueButton();
    // The expected widths are measured with this font, so it has to match the one the badge uses
    // for its count.
    const auto font = lookAndFeel.lookAndFeel.getFont (500, 14.0f);
    for (const char* count : { "0", "7", "12", "345", "123456" })
    {
        SCOPED_TRACE (count);
        const float textWidth = font.getStringWidthFloat (count);
        const auto badge = queue.badgeBounds (count);
        EXPECT_FLOAT_EQ (badge.getRight(), 146.0f - 12.0f);
        EXPECT_FLOAT_EQ (badge.getY(), 12.0f);
        EXPECT_FLOAT_EQ (badge.getHeight(), 16.0f);
        // The width is the text plus 6 pixels, but at least 16; both rules meet at a text width of
        // 10. A text 20 pixels wide gives a badge of 26, and with the right edge fixed at 134 its
        // left edge moves to 108.
        if (textWidth <= 10.0f)
            EXPECT_FLOAT_EQ (badge.getWidth(), 16.0f);
        else
            EXPECT_NEAR (badge.getWidth(), textWidth + 6.0f, 0.01f);
    }
}
