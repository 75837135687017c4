/*
 * Pins the application's look: its colours, its embedded Inter faces and the rules that turn a
 * weight and a size into a font. Each test builds its own LookAndFeel, and most query it directly.
 * The exceptions matter for test order: one installs it as JUCE's default and has to undo that,
 * and one reads a process-wide font setting. Expected values are written out as numbers, so a
 * change to the look must be made here as well.
 */
#include "LookAndFeel.h"

#include "FocusHighlighter.h"
#include "IOSToggle.h"
#include "PathButton.h"

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
// Pairs a JUCE colour id with its expected colour as alpha, red, green, blue. For example,
// 0x80f5f5f5 is f5f5f5 at about half opacity.
struct ColourRow
{
    int id;
    juce::uint32 argb;
};

// The palette as a user sees it, written out by value.
const ColourRow palette[] = {
    { 0x1005700, 0xff212a30 },
    { 0x1000b00, 0xff212a30 },
    { 0x1000d00, 0xff212a30 },
    { 0x1000c00, 0xff000000 },
    { 0x1000a00, 0xfff5f5f5 },
    { 0x1000e00, 0xfff5f5f5 },
    { 0x1000100, 0x80f5f5f5 },
    { 0x1000101, 0xbff5f5f5 },
    { 0x1000102, 0xff212a30 },
    { 0x1000103, 0xff212a30 },
    { 0x1000201, 0xff94aac2 },
    { 0x1000200, 0xff29333f },
    { 0x1000202, 0xff94aac2 },
    { 0x1000203, 0xff29333f },
    { 0x1000205, 0x1a94aac2 },
    { 0x1000206, 0x8094aac2 },
    { 0x2130000, 0xff6495ed },
    { 0x2130001, 0x00000000 },
    { 0x2130002, 0x00000000 },
    { 0x1000281, 0xfff5f5f5 },
    { 0x1000300, 0xff000000 },
    { 0x1000400, 0xff333333 },
    { 0x1000401, 0xff7f7f7f },
    { 0x1000af0, 0xff212a30 },
    { 0x1000af1, 0xff000000 },
    { 0x1001b00, 0xff212a30 },
    { 0x1001c00, 0xfff5f5f5 },
    { 0x1001c10, 0x1a000000 },
    { 0x1000700, 0xff212a30 },
    { 0x1000600, 0xfff0f8ff },
    { 0x1000900, 0xff4a5359 },
    { 0x1000800, 0xfff0f8ff },
    { 0x3000300, 0x80f5f5f5 },
    { 0x3000301, 0xfff5f5f5 },
    { 0x3000302, 0x00000000 },
    { 0x3000303, 0x00000000 },
    { 0x3000304, 0x80f5f5f5 },
    { 0x3000305, 0xfff5f5f5 },
    { 0x3000306, 0x00000000 },
    { 0x3000307, 0x00000000 },
    { 0x2000300, 0xcc000000 },
    { 0x2000301, 0x00000000 },
    { 0x2000302, 0x00000000 },
    { 0x1004500, 0xff212a30 },
    { 0x1004502, 0xff6495ed },
    { 0x1004503, 0xffffffff },
    { 0x1004504, 0xff212a30 },
    { 0x1004505, 0xff6495ed },
};

TEST (LookAndFeelPalette, EveryColourReadsBackItsValue)
{
    // Fails the build when a row is added or lost, so the table cannot shrink unnoticed.
    static_assert (std::size (palette) == 48);
    Tazu::LookAndFeel laf;
    for (const auto& row : palette)
    {
        // transparent colours compare by alpha only: JUCE keeps the channels of "transparent black"
        const auto c = laf.findColour (row.id);
        // The top byte is the alpha: 0x1a94aac2 gives 0x1a and is compared in full, 0x00000000
        // gives 0 and is not.
        if ((row.argb >> 24) == 0)
            EXPECT_EQ (c.getAlpha(), 0) << std::hex << row.id;
        else
            EXPECT_EQ (c.getARGB(), row.argb) << std::hex << row.id;
        // Asks whether the look itself sets the id, which a matching value alone would not prove.
        EXPECT_TRUE (laf.isColourSpecified (row.id)) << std::hex << row.id;
    }
}

// Guards against recolouring by accident: ids left out of the palette must equal those of a plain
// LookAndFeel_V4.
TEST (LookAndFeelPalette, OtherIdsKeepTheV4Values)
{
    Tazu::LookAndFeel laf;
    juce::LookAndFeel_V4 v4;
    for (int id : { (int) juce::Slider::thumbColourId, (int) juce::ToggleButton::tickColourId, (int) juce::ListBox::backgroundColourId, (int) juce::TextEditor::shadowColourId })
    {
        EXPECT_EQ (laf.findColour (id), v4.findColour (id)) << std::hex << id;
    }
}

TEST (LookAndFeelFonts, EmbeddedWeightsAreInter)
{
    Tazu::LookAndFeel laf;
    for (int weight : { 300, 400, 500, 600, 700 })
    {
        auto typeface = laf.getTypefaceForWeight (weight);
        ASSERT_NE (typeface, nullptr) << weight;
        EXPECT_EQ (typeface->getName(), "Inter");
    }
    EXPECT_EQ (laf.getTypefaceForWeight (300)->getStyle(), "Light");
    EXPECT_EQ (laf.getTypefaceForWeight (500)->getStyle(), "Medium");
    EXPECT_EQ (laf.getTypefaceForWeight (700)->getStyle(), "Bold");
    // 450 is not one of the embedded weights; the typeface lookup answers it with Regular.
    EXPECT_EQ (laf.getTypefaceForWeight (450)->getStyle(), "Regular");
}

// A size given alone means weight 500. Inter is enlarged by 1.10315, so 14 becomes 14 x 1.10315 =
// 15.4441.
TEST (LookAndFeelFonts, MediumAtFourteen)
{
    Tazu::LookAndFeel laf;
    const auto a = laf.getFont (14.0f);
    const auto b = laf.getFont (500, 14.0f);
    EXPECT_EQ (a, b);
    EXPECT_NEAR (a.getHeight(), 15.4441f, 1e-3f);
    EXPECT_FLOAT_EQ (a.getHorizontalScale(), 1.0f);
    EXPECT_FLOAT_EQ (a.getExtraKerningFactor(), -0.02f);
    EXPECT_EQ (a.getTypefaceName(), "Inter");
    EXPECT_EQ (a.getTypefaceStyle(), "Medium");
    EXPECT_EQ (a.getTypefacePtr(), laf.getTypefaceForWeight (500));
}

// Unlike the typeface lookup, getFont does not turn 450 into Inter Regular: it gives the default
// font with neither scaling nor kerning. It is asked twice so that a repeated request is covered
// too.
TEST (LookAndFeelFonts, WeightOutsideTheTableIsTheDefaultFontUnscaled)
{
    Tazu::LookAndFeel laf;
    const auto first = laf.getFont (450, 14.0f);
    const auto second = laf.getFont (450, 14.0f);
    EXPECT_FLOAT_EQ (first.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (second.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (first.getExtraKerningFactor(), 0.0f);
    EXPECT_EQ (first.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_EQ (laf.getFont (450, 20.0f).getHeight(), 20.0f);
}

// Heights are in pixels; expected is the font height before the 1.10315 scaling.
struct FontRuleRow
{
    const char* what;
    int height;
    float expected;
};

TEST (LookAndFeelFonts, ButtonAndComboHeights)
{
    Tazu::LookAndFeel laf;
    const float scale = 1.10315f;

    // The rows fit 0.6 of the button height, capped at 16: 40 would give 24 and is cut to 16,
    // while 20 gives 12 and 10 gives 6.
    const FontRuleRow buttons[] = { { "capped", 40, 16.0f }, { "proportional", 20, 12.0f }, { "small", 10, 6.0f } };
    for (const auto& row : buttons)
    {
        juce::TextButton button;
        EXPECT_NEAR (laf.getTextButtonFont (button, row.height).getHeight(), row.expected * scale, 1e-3f) << row.what;
    }

    // For combo boxes the rows fit 0.85 of the height, capped at 12.5: 30 would give 25.5 and is
    // cut, 10 gives 8.5.
    const FontRuleRow combos[] = { { "capped", 30, 12.5f }, { "proportional", 10, 8.5f } };
    for (const auto& row : combos)
    {
        juce::ComboBox box;
        box.setSize (100, row.height);
        EXPECT_NEAR (laf.getComboBoxFont (box).getHeight(), row.expected * scale, 1e-3f) << row.what;
    }

    EXPECT_NEAR (laf.getPopupMenuFont().getHeight(), 14.0f * scale, 1e-3f);
    EXPECT_EQ (laf.getPopupMenuFont().getTypefaceStyle(), "Medium");
}

TEST (LookAndFeelFonts, DefaultFaceIsDrawnInInter)
{
    Tazu::LookAndFeel laf;
    // A font that names no family is redirected to Inter, with its bold flag choosing 400 or 700.
    EXPECT_EQ (laf.getTypefaceForFont (juce::Font (12.0f)), laf.getTypefaceForWeight (400));
    EXPECT_EQ (laf.getTypefaceForFont (juce::Font (12.0f).boldened()), laf.getTypefaceForWeight (700));

    // The embedded family asked for by name and style maps to the embedded faces.
    EXPECT_EQ (laf.getTypefaceForFont (juce::Font ("Inter", "SemiBold", 12.0f)), laf.getTypefaceForWeight (600));
    EXPECT_EQ (laf.getTypefaceForFont (juce::Font ("Inter", 12.0f, juce::Font::bold)), laf.getTypefaceForWeight (700));

    // Other families must not be redirected. If this one is not installed, a face of some kind is
    // still expected.
    auto other = laf.getTypefaceForFont (juce::Font ("DejaVu Sans", 12.0f, juce::Font::plain));
    ASSERT_NE (other, nullptr);
    EXPECT_NE (other->getName(), "Inter");
}

TEST (LookAndFeelFonts, DefaultLookAndFeelServesDefaultFonts)
{
    Tazu::LookAndFeel laf;
    juce::LookAndFeel::setDefaultLookAndFeel (&laf);
    // JUCE caches typefaces by name and style, so a face found before the switch would be handed
    // out again without this.
    juce::Typeface::clearTypefaceCache();

    EXPECT_EQ (juce::Font (13.0f).getTypefacePtr(), laf.getTypefaceForWeight (400));
    EXPECT_EQ (juce::Font (13.0f, juce::Font::bold).getTypefacePtr(), laf.getTypefaceForWeight (700));

    // The look is a local, so JUCE must stop pointing to it before it goes out of scope. Clearing
    // the cache then keeps its faces from being served to later tests.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}

TEST (LookAndFeelFonts, MissingRegularResource)
{
    // The constructor accepts a resource lookup, which lets the test hide one file and pass every
    // other request on to the real data.
    Tazu::LookAndFeel laf ([] (const char* name, int& size) -> const char*
                           {
        if (juce::String (name).startsWith ("InterRegular"))
        {
            size = 0;
            return nullptr;
        }
        return BinaryData::getNamedResource (name, size); });

    ASSERT_NE (laf.getTypefaceForWeight (300), nullptr);
    EXPECT_EQ (laf.getTypefaceForWeight (300)->getStyle(), "Light");
    EXPECT_EQ (laf.getTypefaceForWeight (400), nullptr);
    // 450 falls back to Regular, which is the missing face, so the result is null and no other
    // weight steps in.
    EXPECT_EQ (laf.getTypefaceForWeight (450), nullptr);

    // The default face still draws, in the system's face.
    auto fallback = laf.getTypefaceForFont (juce::Font (12.0f));
    ASSERT_NE (fallback, nullptr);
    for (int weight : { 300, 500, 600, 700 })
        EXPECT_NE (fallback, laf.getTypefaceForWeight (weight)) << "not an embedded face";

    // The weight still has its scaling: the default font, 1.10315 times larger.
    EXPECT_NEAR (laf.getFont (400, 10.0f).getHeight(), 11.0315f, 1e-3f);
}

TEST (LookAndFeelFonts, MinimumHorizontalScaleIsOne)
{
    Tazu::LookAndFeel laf;
    // The look is not used by name, but constructing it is the point: JUCE's own factor is 0.7,
    // which lets text be squeezed to fit, and this setting is shared by the process.
    EXPECT_FLOAT_EQ (juce::Font::getDefaultMinimumHorizontalScaleFactor(), 1.0f);
}

TEST (LookAndFeel, ControlsDoNotWantFocusByDefault)
{
    Tazu::LookAndFeel laf;
    EXPECT_FALSE (laf.controlsWantKeyboardFocus());
    EXPECT_FLOAT_EQ (laf.disabledAlpha, 0.5f);
}

} // namespace
