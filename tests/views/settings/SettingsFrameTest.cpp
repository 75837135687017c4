/*
 * Builds the whole settings frame on the fixture's manager and controller and checks what it does
 * with them. Building the frame passes the stored settings, or defaults where a value is missing
 * or unusable, to the manager, so tests write settings before calling makeFrame. The other tests
 * cover how the grid places its five pages, when it refreshes or keeps them, and how library
 * folders are set back to their defaults.
 */
#include "SettingsFixture.h"

#include "views/settings/GUI_SettingsFamilies.h"
#include "views/settings/GUI_SettingsFormats.h"
#include "views/settings/GUI_SettingsFrame.h"
#include "views/settings/GUI_SettingsHeader.h"
#include "views/settings/GUI_SettingsPaths.h"
#include "views/style/GUI_LookAndFeel.h"

#include <SettingsKeys.h>

namespace
{
class SettingsFrameTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }

    // The frame goes first because it was given references to the settings, controller and manager
    // that the base class destroys. The default look and feel is cleared before the member behind
    // it dies, or JUCE would keep a dangling pointer.
    void TearDown() override
    {
        frame.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        SettingsTest::TearDown();
    }

    // The frame takes in the settings while it is constructed, so whatever a test stores must be
    // written before this call. The reference is valid until TearDown or the next call.
    GUI_SettingsFrame& makeFrame()
    {
        frame = std::make_unique<GUI_SettingsFrame> (*settings, *controller, *manager);
        return *frame;
    }

    GUI_LookAndFeel lookAndFeel;
    std::unique_ptr<GUI_SettingsFrame> frame;
};

TEST_F (SettingsFrameTest, FirstRunHandsTheDefaultsToTheManagerAndStoresNothing)
{
    // The manager starts with values that differ from the defaults, so the checks below pass only
    // if building the frame overwrites them.
    manager->setPluginFormats ({ false, false, false, false, true });
    manager->setAutoUpdate (false);
    manager->setShowNotifications (false);

    makeFrame();

    EXPECT_EQ (manager->getUserFolderRoot(), Tazu::KnownFolders::makerDocumentsFolder().getChildFile ("User Content").getFullPathName());
    EXPECT_EQ (manager->getVst2Path(), Tazu::KnownFolders::programFiles().getChildFile ("VSTPlugins").getFullPathName());
    const auto formats = manager->getPluginFormats();
    EXPECT_TRUE (formats.vst2 && formats.vst3 && formats.aax && formats.au);
    EXPECT_FALSE (formats.clap);
    EXPECT_TRUE (manager->getAutoUpdate());
    EXPECT_TRUE (manager->getShowNotifications());

    // Defaults go to the manager alone: no file appears, and the data in memory stays an empty
    // object, so a later save would not write them either.
    EXPECT_FALSE (settingsFile.exists());
    EXPECT_EQ (juce::JSON::toString (settings->data, true), "{}");
}

TEST_F (SettingsFrameTest, StoredValuesReachTheManagerWhenTheFrameIsBuilt)
{
    const auto userRoot = work.getChildFile ("Mine/User Content");
    const auto vst2 = work.getChildFile ("VST");
    Tazu::Settings::write (*settings, Tazu::Settings::userPath, userRoot.getFullPathName());
    Tazu::Settings::write (*settings, Tazu::Settings::vst2Path, vst2.getFullPathName());
    Tazu::Settings::write (*settings, Tazu::Settings::formatVst2, false);
    Tazu::Settings::write (*settings, Tazu::Settings::formatAax, false);
    Tazu::Settings::write (*settings, Tazu::Settings::autoUpdate, false);
    Tazu::Settings::write (*settings, Tazu::Settings::notifications, false);

    // VST3 has no stored value here, so it must come out on by default beside two formats that are
    // stored as off.
    makeFrame();

    EXPECT_EQ (manager->getUserFolderRoot(), userRoot.getFullPathName());
    EXPECT_EQ (manager->getVst2Path(), vst2.getFullPathName());
    const auto formats = manager->getPluginFormats();
    EXPECT_FALSE (formats.vst2);
    EXPECT_TRUE (formats.vst3);
    EXPECT_FALSE (formats.aax);
    EXPECT_FALSE (manager->getAutoUpdate());
    EXPECT_FALSE (manager->getShowNotifications());
}

TEST_F (SettingsFrameTest, StoredFolderThatIsNotAbsoluteFallsBackToTheDefault)
{
    // Two kinds of unusable value: a relative path and a number instead of a string. They need no
    // save, as the frame is given this same JsonFile object.
    Tazu::setValueAtPath (settings->data, "/userpath", "relative/folder");
    Tazu::setValueAtPath (settings->data, "/vst2path", 12);
    makeFrame();
    EXPECT_EQ (manager->getUserFolderRoot(), Tazu::KnownFolders::makerDocumentsFolder().getChildFile ("User Content").getFullPathName());
    EXPECT_EQ (manager->getVst2Path(), Tazu::KnownFolders::programFiles().getChildFile ("VSTPlugins").getFullPathName());
}

struct WidthCase
{
    int frameWidth;
    int pageWidth;
};

class SettingsFrameWidths : public SettingsFrameTest,
                            public ::testing::WithParamInterface<WidthCase>
{
};

TEST_P (SettingsFrameWidths, PagesAreCentredInOneColumn)
{
    const auto [frameWidth, pageWidth] = GetParam();
    addFamily ("KORA", driveC.getChildFile ("Tazu/KORA library"));
    auto& f = makeFrame();
    f.setSize (frameWidth, 900);

    // The families page is 204 high here with one family registered, so KORA has to be added
    // before the frame is built.
    const int heights[] = { 74, 169, 99 + 50 + 55, 174, 174 };
    int expectedY = 35;
    for (int i = 0; i < 5; ++i)
    {
        auto* page = f.getPage (i);
        ASSERT_NE (page, nullptr) << i;
        EXPECT_EQ (page->getWidth(), pageWidth) << i;
        EXPECT_EQ (page->getHeight(), heights[i]) << i;

        auto* item = page->getParentComponent();
        // Both halves are rounded down separately: a frame of 669 gives 661 / 2 - 649 / 2 = 330 -
        // 324 = 6, and one of 1500 gives 746 - 325 = 421.
        EXPECT_EQ (item->getX(), (frameWidth - 8) / 2 - pageWidth / 2) << i;
        EXPECT_EQ (item->getY(), expectedY) << i;
        expectedY = item->getBottom() + 35;
    }
}

// Pages are 20 narrower than the frame until they reach 650, then stop growing; 669, 670 and 671
// sit on either side of that limit.
INSTANTIATE_TEST_SUITE_P (Table, SettingsFrameWidths, ::testing::Values (WidthCase { 300, 280 }, WidthCase { 669, 649 }, WidthCase { 670, 650 }, WidthCase { 671, 650 }, WidthCase { 1500, 650 }));

TEST_F (SettingsFrameTest, PagesAreBuiltOnceAndKeptByLaterUpdates)
{
    auto& f = makeFrame();
    f.setSize (900, 900);

    EXPECT_NE (dynamic_cast<GUI_SettingsHeader*> (f.getPage (0)), nullptr);
    EXPECT_NE (dynamic_cast<GUI_SettingsPaths*> (f.getPage (1)), nullptr);
    EXPECT_NE (dynamic_cast<GUI_SettingsFamilies*> (f.getPage (2)), nullptr);
    EXPECT_NE (dynamic_cast<GUI_SettingsFormats*> (f.getPage (3)), nullptr);
    EXPECT_NE (dynamic_cast<GUI_SettingsOptions*> (f.getPage (4)), nullptr);
    EXPECT_EQ (f.getPage (5), nullptr);

    const char* titles[] = { "paths", "families", "plugin formats", "advanced" };
    for (int i = 1; i < 5; ++i)
    {
        EXPECT_EQ (f.getPage (i)->getTitle(), titles[i - 1]);
        EXPECT_EQ (f.getPage (i)->getDescription(), titles[i - 1]);
        EXPECT_TRUE (f.getPage (i)->isFocusContainer());
    }

    auto* header = dynamic_cast<GUI_SettingsHeader*> (f.getPage (0));
    EXPECT_EQ (header->label.getText(), "Settings");
    EXPECT_EQ (header->label.getName(), "Settings");
    EXPECT_EQ (header->label.getBounds(), header->getLocalBounds());

    auto& grid = f.getGrid();
    EXPECT_FALSE (grid.getWantsKeyboardFocus());
    EXPECT_FALSE (grid.getVerticalScrollBar().autoHides());
    EXPECT_EQ (grid.getViewport()->getScrollBarThickness(), 12);
    EXPECT_EQ (grid.findColour (juce::ListBox::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (grid.horizontalGap, 35);
    EXPECT_EQ (grid.verticalGap, 35);

    // Comparing addresses shows that both kinds of update reuse the existing pages instead of
    // building new ones.
    std::vector<juce::Component*> before;
    for (int i = 0; i < 5; ++i)
        before.push_back (f.getPage (i));
    f.updateContent();
    f.productsChanged();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (f.getPage (i), before[(size_t) i]) << i;
}

TEST_F (SettingsFrameTest, OnlyTheEndOfAContentMoveRefreshesThePages)
{
    auto& f = makeFrame();
    f.setSize (900, 900);
    auto* page = f.getPage (3);

    for (auto state : { State::started, State::progress })
    {
        // The odd width is a marker: a refresh would lay the page out at 650 again, so 123
        // surviving means that none took place. The last check uses the same pointer, which relies
        // on pages being kept.
        page->setSize (123, page->getHeight());
        f.taskStateChanged (Task::moveContentFolder, state, 0.5f);
        EXPECT_EQ (page->getWidth(), 123) << (int) state;
    }
    f.taskStateChanged (Task::moveContentFolder, State::finished, 0.0f);
    EXPECT_EQ (page->getWidth(), 650);
}

TEST_F (SettingsFrameTest, ModelReplacesAComponentOfTheWrongClassAndKeepsTheRightOne)
{
    auto& f = makeFrame();
    auto* model = f.getGrid().getModel();
    ASSERT_NE (model, nullptr);

    // The header is passed in without keeping a pointer, so disposing of it is left to the model,
    // while the returned component belongs to the caller. When the class already fits, the same
    // pointer comes back and must have one owner only.
    std::unique_ptr<juce::Component> replaced (model->refreshComponentForItem (1, false, new GUI_SettingsHeader()));
    EXPECT_NE (dynamic_cast<GUI_SettingsPaths*> (replaced.get()), nullptr);
    EXPECT_EQ (replaced->getHeight(), 169);

    auto* formats = new GUI_SettingsFormats (*settings, *manager);
    std::unique_ptr<juce::Component> kept (model->refreshComponentForItem (3, false, formats));
    EXPECT_EQ (kept.get(), formats);

    EXPECT_EQ (model->refreshComponentForItem (5, false, nullptr), nullptr);
}

TEST_F (SettingsFrameTest, SetDefaultFoldersPointsTheNamedFamiliesAtTheirDefaults)
{
    // Folders that are gone, as the start-up check finds them.
    addFamily ("ARDEN", driveD.getChildFile ("Old/ARDEN library"));
    addFamily ("KORA", driveD.getChildFile ("Old/KORA library"));
    // addFamily creates the folder it is given, so the deletion has to follow both calls.
    driveD.getChildFile ("Old").deleteRecursively();
    const auto koraBefore = manager->getLibraryFolderOf ("KORA");

    auto& f = makeFrame();
    f.setSize (900, 900);
    // NOBODY is not registered and must be passed over without a dialog. KORA's folder is gone
    // too, but it is not named, so it keeps its old path.
    f.setDefaultFolders ({ "ARDEN", "NOBODY" });

    const auto expected = manager->getDefaultLibraryFolder ("ARDEN", false);
    EXPECT_EQ (manager->getLibraryFolderOf ("ARDEN"), expected);
    // The default folder must also exist on disk afterwards, not just be recorded in the manager.
    EXPECT_TRUE (expected.isDirectory());
    EXPECT_EQ (manager->getLibraryFolderOf ("KORA"), koraBefore);
    EXPECT_TRUE (dialogs.empty()) << (dialogs.empty() ? "" : dialogs.front().message);
}
} // namespace
