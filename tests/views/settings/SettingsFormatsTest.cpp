/*
 * Clicks the switches of the format and option pages and checks where each change lands: in the
 * toggle, in the settings file and, where it is handed on, in the ProductManager. A table of click
 * sequences covers the rule that one of the three formats stays on. Stored values are read back
 * through a new JsonFile, so a change kept only in memory fails.
 */
#include "SettingsFixture.h"

#include "views/settings/GUI_SettingsFormats.h"

#include <SettingsKeys.h>

namespace
{
class SettingsFormatsTest : public SettingsTest
{
protected:
    // triggerClick only posts a message, so the toggle changes once pump has run the message loop;
    // a check made earlier would see the old state.
    static void flip (Tazu::IOSToggle& toggle)
    {
        toggle.triggerClick();
        pump (30);
    }
};

struct FormatCase
{
    const char* name;
    std::vector<int> flips; // 0 VST2, 1 VST3, 2 AAX, in order
    bool vst2, vst3, aax;
};

class SettingsFormatsRule : public SettingsFormatsTest,
                            public ::testing::WithParamInterface<FormatCase>
{
};

// Nothing is stored, so the switches start on. With { 0, 1, 2 } VST2 and VST3 go off, then
// switching off AAX, the last one left, brings VST3 back: false, true, false.
TEST_P (SettingsFormatsRule, AtLeastOneFormatStaysOn)
{
    const auto& c = GetParam();
    GUI_SettingsFormats page (*settings, *manager);
    Tazu::IOSToggle* toggles[] = { &page.vst2, &page.vst3, &page.aax };
    for (auto index : c.flips)
        flip (*toggles[index]);

    EXPECT_EQ (page.vst2.getToggleState(), c.vst2);
    EXPECT_EQ (page.vst3.getToggleState(), c.vst3);
    EXPECT_EQ (page.aax.getToggleState(), c.aax);

    EXPECT_EQ ((bool) storedValue ("/formats/vst2"), c.vst2);
    EXPECT_EQ ((bool) storedValue ("/formats/aax"), c.aax);
    // An untouched VST3 switch may have no stored value, and a missing value casts to false. Only
    // { 0, 2, 0 } skips the check.
    if (! (c.vst3 && std::find (c.flips.begin(), c.flips.end(), 1) == c.flips.end()))
    {
        EXPECT_EQ ((bool) storedValue ("/formats/vst3"), c.vst3);
    }

    const auto formats = manager->getPluginFormats();
    EXPECT_EQ (formats.vst2, c.vst2);
    EXPECT_EQ (formats.vst3, c.vst3);
    EXPECT_EQ (formats.aax, c.aax);
    EXPECT_TRUE (formats.au);
    EXPECT_FALSE (formats.clap);
}

INSTANTIATE_TEST_SUITE_P (
    Table,
    SettingsFormatsRule,
    ::testing::Values (FormatCase { "vst2_off", { 0, 2, 0 }, true, true, false },
                       FormatCase { "aax_off_last", { 0, 1, 2 }, false, true, false },
                       FormatCase { "vst2_off_last", { 2, 1, 0 }, false, true, false },
                       FormatCase { "vst3_off_last_comes_back", { 0, 2, 1 }, false, true, false },
                       FormatCase { "back_on", { 0, 2, 1, 0 }, true, true, false }),
    [] (const auto& info)
    { return std::string (info.param.name); });

TEST_F (SettingsFormatsTest, SwitchesReadTheFileAndSitInRows)
{
    Tazu::Settings::write (*settings, Tazu::Settings::formatVst3, false);
    GUI_SettingsFormats page (*settings, *manager);
    page.setSize (650, page.getHeight());

    EXPECT_EQ (page.getHeight(), 174);
    EXPECT_TRUE (page.vst2.getToggleState());
    EXPECT_FALSE (page.vst3.getToggleState());
    EXPECT_EQ (page.vst2.getButtonText(), "VST2");
    EXPECT_EQ (page.aax.getButtonText(), "AAX");
    // Rows are 20 high and 15 apart; the last ends at 144, 30 above the page's bottom edge.
    const int ys[] = { 54, 89, 124 };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (page.switches[i]->getBounds(), juce::Rectangle<int> (30, ys[i], 590, 20)) << i;
}

TEST_F (SettingsFormatsTest, OptionsAreStoredAtOnceAndTwoOfThemHandedOn)
{
    GUI_SettingsOptions page (*settings, *manager);
    EXPECT_EQ (page.confirmDestructive.getButtonText(), "Confirm delete and cancel actions");
    EXPECT_EQ (page.notifications.getButtonText(), "Show notifications on download completion");
    EXPECT_EQ (page.autoUpdate.getButtonText(), "Automatically update products");

    // This option must leave both of the manager's flags at their default of true.
    flip (page.confirmDestructive);
    EXPECT_FALSE ((bool) storedValue ("/confirmDestructive"));
    EXPECT_TRUE (manager->getShowNotifications());
    EXPECT_TRUE (manager->getAutoUpdate());

    flip (page.notifications);
    EXPECT_FALSE ((bool) storedValue ("/notifications"));
    EXPECT_FALSE (manager->getShowNotifications());

    flip (page.autoUpdate);
    EXPECT_FALSE ((bool) storedValue ("/autoupdate"));
    EXPECT_FALSE (manager->getAutoUpdate());

    flip (page.autoUpdate);
    EXPECT_TRUE ((bool) storedValue ("/autoupdate"));
    EXPECT_TRUE (manager->getAutoUpdate());
}
} // namespace
