// The headers' menus opened for real on the X server and chosen with the keyboard.

#include "HeadersFixture.h"
#include "UiTestSupport.h"

#include "DesktopCapture.h"
#include "views/common/GUI_Button.h"
#include "views/headers/GUI_ExpHeader.h"
#include "views/headers/GUI_PluginHeader.h"

// Adds helpers that work a popup menu from outside, through real mouse and key events. They count
// visible windows, so they expect the test's own window to be the only other one.
class HeaderMenusTest : public HeadersTest
{
protected:
    /** Clicks the button and waits for the menu window. */
    static bool openMenu (juce::Component& button)
    {
        TazuUiTest::realClick (button.getScreenBounds().getCentre());
        // The test window is the first visible window and the menu the second.
        const bool shown = TazuTest::pumpUntil ([]
                                                { return TazuGallery::visibleWindows().size() > 1; },
                                                3000);
        TazuUiTest::pump (100);
        return shown;
    }

    // Nothing is highlighted in a menu just opened, so the first Down reaches the first item that
    // can be chosen. Disabled items and separators are passed over and do not count.
    static void chooseWithKeys (int downs)
    {
        for (int i = 0; i < downs; ++i)
            TazuUiTest::realKey ("Down");
        TazuUiTest::realKey ("Return");
        // The result is not checked: if the menu stays open, the checks after the call fail in its
        // place.
        TazuTest::pumpUntil ([]
                             { return TazuGallery::visibleWindows().size() == 1; },
                             3000);
    }

    static void saveDesktop (const juce::String& name)
    {
        saveScreenshot (TazuGallery::captureDesktop (TazuGallery::desktopBounds()), name);
    }
};

TEST_F (HeaderMenusTest, TheExpansionsHeaderMenusRunTheirChoices)
{
    GUI_ExpHeader header (behaviour, *manager, *formatter);
    header.expansionIds = { padsId, bassId };
    std::vector<std::pair<int, int>> reported;
    header.onFilterChanged = [&] (int filter, int sort)
    { reported.emplace_back (filter, sort); };
    TazuUiTest::TestWindow window (header, 900, 101);
    ASSERT_TRUE (window.waitUntilShowing (true));

    ASSERT_TRUE (openMenu (*find<GUI_Button> (header, "Filter")));
    saveDesktop ("menu-expansions-filter");
    chooseWithKeys (2); // "Owned", then "Installed"
    ASSERT_EQ (reported.size(), 1u);
    // "Installed" is filter 1, and the sort stays at its initial 1, "Alphabetical".
    EXPECT_EQ (reported.front(), std::make_pair (1, 1));

    setStatus (padsId, product::Instance::download);
    setStatus (bassId, product::Instance::installed);
    ASSERT_TRUE (openMenu (*find<GUI_Button> (header, "menu")));
    saveDesktop ("menu-expansions-bulk");
    // Drops the events of the set-up, so that those counted below come from this choice.
    recorder.events.clear();
    chooseWithKeys (1); // "Install All"
    EXPECT_GE (recorder.count ("queue:1"), 1) << "the listed expansion to download was queued";
    // Bass is in the list too but already installed, so installing all passes it over.
    EXPECT_EQ (manager->getQueuePosition (bassId), -1);
}

TEST_F (HeaderMenusTest, ThePluginHeaderMenuGoesThroughTheController)
{
    GUI_PluginHeader header (*controller, *manager, *metadata);
    header.update ({ pluginId });
    setStatus (pluginId, product::Instance::installed);
    // setStatus notifies nobody, so the header is updated again to take over the installed state.
    header.update ({ pluginId });
    TazuUiTest::TestWindow window (header, 900, 232);
    ASSERT_TRUE (window.waitUntilShowing (true));

    ASSERT_TRUE (openMenu (*find<GUI_Button> (header, "Menu")));
    saveDesktop ("menu-plugin");
    chooseWithKeys (1); // "Install" is disabled: the first item reached is "Uninstall"
    // The choice has to arrive as a question from the controller. Nobody answers it here, so
    // nothing is uninstalled.
    ASSERT_EQ (dialogs.size(), 1u);
    EXPECT_EQ (dialogs.front().title, "Uninstall");
    EXPECT_TRUE (dialogs.front().message.contains ("Welko"));
}
