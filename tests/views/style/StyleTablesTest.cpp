/*
 * Pins the application's colours, state texts, menu flags and fonts to literal values, so a change
 * in the style has to be repeated here. The tests walk tables of expected rows and compare them
 * with the palette constants, the two state maps with their lookup functions, and a
 * GUI_LookAndFeel. Colours pass through hex first, so a failure prints ARGB digits. The font tests
 * install the look and feel as JUCE's default while they run; the colour test reads a plain local
 * one.
 */
#include "ViewTestSupport.h"

#include "views/style/GuiPalette.h"
#include "views/style/StateStyle.h"

#include <IOSToggle.h>
#include <PathButton.h>

#include <gtest/gtest.h>

namespace
{
struct NamedColour
{
    const char* name;
    juce::Colour colour;
    juce::uint32 argb;
};

// Widened to 64 bits, the value stays positive with the top alpha bit set. Padding keeps eight
// digits for small values: 0x26000000 gives "26000000" and 0 gives "00000000".
std::string hex (juce::uint32 argb)
{
    return juce::String::toHexString ((juce::int64) argb).paddedLeft ('0', 8).toStdString();
}
} // namespace

TEST (GuiPalette, EveryNamedColourHasItsValue)
{
    const NamedColour table[] = {
        { "sidebarBackground", GuiPalette::sidebarBackground, 0xff13161b },
        { "backgroundGlow", GuiPalette::backgroundGlow, 0xff143646 },
        { "contentBackground", GuiPalette::contentBackground, 0xff191f26 },
        { "scrollBarThumb", GuiPalette::scrollBarThumb, 0xff94aac2 },
        { "scrollBarBackground", GuiPalette::scrollBarBackground, 0x66000000 },
        { "navButtonBackground", GuiPalette::navButtonBackground, 0xff252f3a },
        { "navButtonText", GuiPalette::navButtonText, 0xff94aac2 },
        { "notice", GuiPalette::notice, 0xfffaa020 },
        { "primaryText", GuiPalette::primaryText, 0xff94aac2 },
        { "subtleButtonBackground", GuiPalette::subtleButtonBackground, 0x26000000 },
        { "subtleButtonText", GuiPalette::subtleButtonText, 0xff94aac2 },
        { "headerPanelBackground", GuiPalette::headerPanelBackground, 0x26000000 },
        { "settingsPanelBackground", GuiPalette::settingsPanelBackground, 0x26000000 },
        { "queueButtonBackground", GuiPalette::queueButtonBackground, 0xff0e1014 },
    };

    // The name goes into the failure message because the value does not identify a row: 0xff94aac2
    // stands in four of them.
    for (const auto& row : table)
        EXPECT_EQ (hex (row.colour.getARGB()), hex (row.argb)) << row.name;
}

TEST (StateStyles, ProductStatusesShowTheirLabelsActionsAndMenuItems)
{
    struct Row
    {
        int status;
        const char* label;
        juce::uint32 labelColour;
        const char* action;
        juce::uint32 actionColour, actionTextColour;
        bool canDownload, canUninstall, canVerify;
    };
    // The menu flags do not follow from the action text: statuses 1 and 5 both read "not
    // available", yet 5 still offers uninstall and verify.
    const Row table[] = {
        { 0, "", 0xff000000, "unknown", 0xff666666, 0xff222222, false, false, false },
        { 1, "", 0xff000000, "not available", 0xff666666, 0xff222222, false, false, false },
        { 2, "", 0xff000000, "download", 0xff01e789, 0xffffffff, true, false, false },
        { 3, "", 0xff00ff00, "installed", 0xff666666, 0xff222222, false, true, true },
        { 4, "outdated", 0xffff0000, "update", 0xff01e789, 0xffffffff, true, true, true },
        { 5, "incompatible", 0xffff0000, "not available", 0xff666666, 0xffffffff, false, true, true },
    };

    // Equal sizes, together with one entry found per row, mean that the map holds exactly the keys
    // 0 to 5. A further status in the map fails here until it gets a row.
    EXPECT_EQ (productStateStyles.size(), std::size (table));
    for (const auto& row : table)
    {
        SCOPED_TRACE (row.status);
        // Ends the test before at() can throw for a missing key.
        ASSERT_EQ (productStateStyles.count (row.status), 1u);
        const auto& style = productStateStyles.at (row.status);
        EXPECT_EQ (style.label, juce::String (row.label));
        EXPECT_EQ (hex (style.labelColour.getARGB()), hex (row.labelColour));
        EXPECT_EQ (style.action, juce::String (row.action));
        EXPECT_EQ (hex (style.actionColour.getARGB()), hex (row.actionColour));
        EXPECT_EQ (hex (style.actionTextColour.getARGB()), hex (row.actionTextColour));
        EXPECT_EQ (style.canDownload, row.canDownload);
        EXPECT_EQ (style.canUninstall, row.canUninstall);
        EXPECT_EQ (style.canVerify, row.canVerify);
    }
}

TEST (StateStyles, RunningJobsShowTheirTextsAndEnableNoMenuItem)
{
    struct Row
    {
        int action;
        const char* label;
        juce::uint32 labelColour;
        const char* actionText;
        juce::uint32 actionColour, actionTextColour;
    };
    // Jobs 3 and 4 have neither a label nor an action text, so their colours are what tells them
    // apart.
    const Row table[] = {
        { 0, "", 0xff000000, "", 0xff666666, 0xff222222 },
        { 1, "queued", 0xffff00bb, "unqueue", 0xffff662a, 0xc0000000 },
        { 2, "downloading", 0xff01e789, "cancel", 0xffff662a, 0xc0000000 },
        { 3, "", 0xfffaa020, "", 0xfffaa020, 0xc0000000 },
        { 4, "", 0xffff662a, "", 0xffff662a, 0xc0000000 },
    };

    EXPECT_EQ (jobStateStyles.size(), std::size (table));
    for (const auto& row : table)
    {
        SCOPED_TRACE (row.action);
        ASSERT_EQ (jobStateStyles.count (row.action), 1u);
        const auto& style = jobStateStyles.at (row.action);
        EXPECT_EQ (style.label, juce::String (row.label));
        EXPECT_EQ (hex (style.labelColour.getARGB()), hex (row.labelColour));
        EXPECT_EQ (style.action, juce::String (row.actionText));
        EXPECT_EQ (hex (style.actionColour.getARGB()), hex (row.actionColour));
        EXPECT_EQ (hex (style.actionTextColour.getARGB()), hex (row.actionTextColour));
        // One check serves the three flags, since a single true one makes the whole expression
        // true.
        EXPECT_FALSE (style.canDownload || style.canUninstall || style.canVerify);
    }
}

TEST (StateStyles, ValuesOutsideTheTablesFallBackToTheNeutralStyle)
{
    for (int value : { -1, 6, 99 })
    {
        // Addresses are compared, so the lookups must return a reference to the stored entry 0; a
        // copy with equal contents would fail. -1 lies below both tables, 6 just past the last
        // product status 5, and 99 far outside.
        EXPECT_EQ (&styleForStatus (value), &productStateStyles.at (0)) << value;
        EXPECT_EQ (&styleForJob (value), &jobStateStyles.at (0)) << value;
    }
    // Values inside the tables must still reach their own entry, or a lookup that returned entry 0
    // for everything would pass.
    EXPECT_EQ (styleForStatus (4).label, "outdated");
    EXPECT_EQ (styleForJob (2).action, "cancel");
}

TEST (AppLookAndFeel, SetsTheApplicationColoursWithTruncatedBrightAndDarkShades)
{
    // findColour looks in this object's own colours, so it need not be the default look and feel.
    GUI_LookAndFeel lookAndFeel;
    struct Row
    {
        int id;
        juce::uint32 argb;
    };
    // Exact values tell cutting from rounding: 48.57 rounded would be 49, 0x31 instead of 0x30,
    // and 178.57 would be 179, 0xb3 instead of 0xb2.
    const Row table[] = {
        { 0x1005700, 0xff252f3a },
        { 0x1000100, 0xff27313c },
        { 0x1000101, 0xff27313c },
        { 0x1000102, 0xff94aac2 },
        { 0x1000103, 0xff94aac2 },
        { 0x1000281, 0xff94aac2 },
        { 0x3000300, 0xff888888 },
        { 0x3000302, 0x00000000 },
        { 0x3000301, 0xffdddddd },
        { 0x3000303, 0x00000000 },
        { 0x3000304, 0xff444444 },
        { 0x3000305, 0xff303030 }, // 0x44 / 1.4 = 48.57, cut to 48
        { 0x3000306, 0xff888888 },
        { 0x3000307, 0xffaaaaaa }, // 255 - 119 / 1.4 = 170
        { 0x1006502, 0xff4284ff },
        { 0x2000301, 0x00000000 },
        { 0x2000302, 0x00000000 },
        { 0x1000400, 0xff94aac2 },
        { 0x1000401, 0xffb2c2d3 }, // 178.57, 194.29, 211.43, each cut
        { 0x1000300, 0x66000000 },
        { 0x1000700, 0xff191f26 },
        { 0x1000600, 0xff94aac2 },
        { 0x1000900, 0xff313a45 },
        { 0x1000800, 0xff94aac2 },
    };

    for (const auto& row : table)
        EXPECT_EQ (hex (lookAndFeel.findColour (row.id).getARGB()), hex (row.argb)) << "colour id " << hex ((juce::uint32) row.id);

    // The ids named above are the ones JUCE and the toolkit read.
    EXPECT_EQ ((int) juce::ScrollBar::trackColourId, 0x1000401);
    EXPECT_EQ ((int) juce::PopupMenu::highlightedBackgroundColourId, 0x1000900);
    EXPECT_EQ ((int) Tazu::PathButton::backgroundOnOverColourId, 0x3000307);
    EXPECT_EQ ((int) Tazu::IOSToggle::knobRingOffColourId, 0x2000302);
}

TEST (AppLookAndFeel, ScalesEveryFontHeightOnTopOfTheToolkit)
{
    ViewTest::ScopedAppLookAndFeel scoped;
    auto& lookAndFeel = scoped.lookAndFeel;
    struct Row
    {
        int weight;
        float asked, height;
    };
    // The expected height is the asked one times about 1.21694, whatever the weight: 10 gives
    // 12.1694 and 40 gives 48.6777. The tolerance absorbs float rounding but not a missing factor.
    const Row table[] = {
        { 300, 10.0f, 12.1694f },
        { 400, 20.0f, 24.3389f },
        { 500, 14.0f, 17.0372f },
        { 600, 14.0f, 17.0372f },
        { 700, 40.0f, 48.6777f },
    };
    for (const auto& row : table)
        EXPECT_NEAR (lookAndFeel.getFont (row.weight, row.asked).getHeight(), row.height, 0.001f) << row.weight << " " << row.asked;

    // The one-argument form is weight 500 and scaled as well.
    EXPECT_NEAR (lookAndFeel.getFont (14.0f).getHeight(), 17.0372f, 0.001f);

    // The button's height plays no part: 10, 30 and 100 give the same font, 13 x 1.21694 =
    // 15.8202.
    for (int buttonHeight : { 10, 30, 100 })
    {
        juce::TextButton button;
        EXPECT_NEAR (lookAndFeel.getTextButtonFont (button, buttonHeight).getHeight(), 15.8202f, 0.001f) << buttonHeight;
    }

    EXPECT_TRUE (lookAndFeel.controlsWantKeyboardFocus());
}

TEST (AppLookAndFeel, FontsUseTheEmbeddedTypefaceOfTheirWeight)
{
    // A JUCE font finds its typeface through the default look and feel, hence the scope object
    // instead of a plain GUI_LookAndFeel.
    ViewTest::ScopedAppLookAndFeel scoped;
    for (int weight : { 300, 400, 500, 600, 700 })
    {
        // Asking by weight and resolving a font of that weight must end at the same typeface
        // object. Pointers are compared, so a second copy of the typeface would not do.
        auto face = scoped.lookAndFeel.getTypefaceForWeight (weight);
        // Null has to stop the test, or null on both sides would count as a match.
        ASSERT_NE (face, nullptr) << weight;
        EXPECT_EQ (scoped.lookAndFeel.getTypefaceForFont (scoped.lookAndFeel.getFont (weight, 14.0f)), face) << weight;
    }
}
