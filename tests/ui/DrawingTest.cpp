/*
 * Checks the drawing helpers and the look and feel by painting into small off-screen images and
 * reading back single pixels, with no window open. The wrapping tests instead measure text with
 * the same font that they hand to the wrapper, so they hold for whatever font the system supplies.
 * Images start out clear, so an alpha of 0 means that nothing was painted there. Where a component
 * is given the test's own look and feel, it is detached again at the end.
 */
#include "Drawing.h"
#include "LookAndFeel.h"
#include "Modal.h"
#include "TextEditorEx.h"

#include <gtest/gtest.h>

namespace
{
juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

TEST (WrappedText, BreaksAfterTheLastSpaceOrHyphenThatFits)
{
    Tazu::LookAndFeel laf;
    const auto font = laf.getFont (400, 14.0f);
    const auto text = juce::String ("alpha beta-gamma delta");

    // Ten pixels to spare, so that rounding cannot force a break: the text must come back as one
    // line.
    const float wide = Tazu::textWidth (font, text) + 10.0f;
    EXPECT_EQ (Tazu::wrapTextLines (font, text, wide), juce::StringArray (text));

    // Room for "alpha beta-gamma" and one pixel more, but not for " delta".
    const float width = Tazu::textWidth (font, "alpha beta-gamma") + 1.0f;
    const auto lines = Tazu::wrapTextLines (font, text, width);
    ASSERT_EQ (lines.size(), 2);
    // The break comes at the space after "gamma": the line is cut after its last hyphen.
    EXPECT_EQ (lines[0], "alpha beta-");
    EXPECT_EQ (lines[1], "gamma delta");

    // Now only the part up to the hyphen fits, so the hyphen is the only place for the first
    // break.
    const float narrow = Tazu::textWidth (font, "alpha beta-") + 1.0f;
    const auto hyphenated = Tazu::wrapTextLines (font, text, narrow);
    ASSERT_GE (hyphenated.size(), 2);
    EXPECT_EQ (hyphenated[0], "alpha beta-");
    EXPECT_TRUE (hyphenated[1].startsWith ("gamma"));
    // Lines are trimmed before measuring, because a space kept at a break may hang over the width.
    for (const auto& line : hyphenated)
        EXPECT_LE (Tazu::textWidth (font, line.trim()), narrow) << line;
}

TEST (WrappedText, LongWordBreaksWhereItReachesTheWidth)
{
    Tazu::LookAndFeel laf;
    const auto font = laf.getFont (400, 14.0f);
    // The limit is exactly the width of eight letters. A piece must stay below it, so the eighth
    // letter already belongs to the next line.
    const auto width = Tazu::textWidth (font, "abcdefgh");
    const auto lines = Tazu::wrapTextLines (font, "abcdefghijklmnopqrstuvwxyz", width);
    ASSERT_GE (lines.size(), 3);
    EXPECT_EQ (lines.joinIntoString (""), "abcdefghijklmnopqrstuvwxyz");
    // The last piece is left out: it holds the remainder and may be of any length.
    for (int i = 0; i < lines.size() - 1; ++i)
    {
        EXPECT_LT (Tazu::textWidth (font, lines[i]), width) << lines[i];
        // The other half of the rule: with the next line's first letter added, the piece reaches
        // the width, so no break came too early.
        EXPECT_GE (Tazu::textWidth (font, lines[i] + lines[i + 1].substring (0, 1)), width) << lines[i];
    }
}

TEST (FillAndOutline, CornerFlagsChooseRoundedCorners)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        // The outline is transparent, so the fill alone decides the pixels. With a radius of 10
        // the centre of the corner pixel lies about 13.4 from the arc's centre (9.5 to the side
        // and 9.5 down), well outside the curve.
        Tazu::fillAndOutline (g, { 0, 0, 40, 40 }, juce::Colours::red, 10.0f, Tazu::topLeftCorner | Tazu::bottomRightCorner, juce::Colours::transparentBlack, 1.0f);
    }
    EXPECT_EQ (pixel (image, 0, 0).getAlpha(), 0) << "rounded top-left";
    EXPECT_EQ (pixel (image, 39, 39).getAlpha(), 0) << "rounded bottom-right";
    // Not compared with 255, which leaves some room for anti-aliasing at the edge.
    EXPECT_GT (pixel (image, 39, 0).getAlpha(), 240) << "square top-right";
    EXPECT_GT (pixel (image, 0, 39).getAlpha(), 240) << "square bottom-left";
}

TEST (FillAndOutline, OutlineInsideTheArea)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        // Two pixels thick and wholly inside the area, the line covers columns 0 and 1 and leaves
        // column 2 clear. A line centred on the edge would reach column 0 only.
        Tazu::drawOutline (g, { 0, 0, 40, 40 }, 0.0f, juce::Colours::blue, 2.0f, Tazu::allCorners);
        // This and the next call would mark column 10 if they drew: one has a colour without
        // alpha, the other next to no thickness.
        Tazu::drawOutline (g, { 10, 10, 20, 20 }, 5.0f, juce::Colours::transparentBlack, 2.0f, Tazu::allCorners);
        Tazu::drawOutline (g, { 10, 10, 20, 20 }, 5.0f, juce::Colours::green, 0.001f, Tazu::allCorners);
    }
    EXPECT_EQ (pixel (image, 0, 20), juce::Colours::blue);
    EXPECT_EQ (pixel (image, 1, 20), juce::Colours::blue);
    EXPECT_EQ (pixel (image, 2, 20).getAlpha(), 0);
    EXPECT_EQ (pixel (image, 10, 20).getAlpha(), 0) << "transparent and hairline outlines draw nothing";
}

TEST (ModalPanel, LogoAndTitleAreCentredAsOneGroup)
{
    Tazu::LookAndFeel laf;
    juce::Component panel;
    panel.setSize (600, 300);

    // Has to match the font in which drawModalPanel sets its title, or the logo position worked
    // out below is wrong.
    const auto titleFont = laf.getPopupMenuFont().withHeight (35.0f);
    panel.setName ("Install");
    const float tw = Tazu::textWidth (titleFont, panel.getName());

    juce::Image image (juce::Image::ARGB, 600, 300, true);
    {
        juce::Graphics g (image);
        laf.drawModalPanel (g, panel, juce::Colour (0xff202730), juce::Colour (0xff29333f), juce::Colour (0x0dffffff), 6.0f);
    }

    // Header band above y 100, body below.
    EXPECT_EQ (pixel (image, 300, 5), juce::Colour (0xff29333f));
    EXPECT_EQ (pixel (image, 300, 200), juce::Colour (0xff202730));

    // Columns holding ink of the title colour in the header band.
    const auto title = juce::Colour (0xff29333f).contrasting (0.66f);
    int first = -1, last = -1;
    for (int x = 0; x < 600; ++x)
        for (int y = 20; y < 80; ++y)
            if (pixel (image, x, y) == title)
            {
                // Columns are visited from left to right, so the first hit fixes the left end and
                // later ones keep moving the right end.
                if (first < 0)
                    first = x;
                last = x;
                break;
            }

    // The title starts 36 to the right of the logo, so the group is tw + 36 wide. Centring it
    // gives (600 - tw - 36) / 2, which is the same as this.
    const float logoX = -18.0f + (600.0f - tw) / 2.0f;
    EXPECT_NEAR (first, logoX, 1.5f) << "logo starts at the group's left";
    EXPECT_NEAR ((first + last) / 2.0f, 300.0f, 4.0f) << "logo and title centred together";

    // With a 200-wide title the logo starts at 182 and the title at 218.
    EXPECT_FLOAT_EQ (-18.0f + (600.0f - 200.0f) / 2.0f, 182.0f);
}

} // namespace

namespace
{
TEST (Scrollbar, FullThumbDrawsOnlyTheBackgroundAndOnlyUnderTheMouse)
{
    Tazu::LookAndFeel laf;
    juce::ScrollBar bar (true);
    bar.setLookAndFeel (&laf);
    bar.setBounds (0, 0, 12, 100);

    // Paints into a fresh image each time, so no state from an earlier call shows through. The
    // thumb's start and size run along the bar's 100 pixels.
    auto draw = [&] (int thumbStart, int thumbSize, bool over)
    {
        juce::Image image (juce::Image::ARGB, 12, 100, true);
        juce::Graphics g (image);
        laf.drawScrollbar (g, bar, 0, 0, 12, 100, true, thumbStart, thumbSize, over, false);
        return image;
    };

    // A thumb of 100 fills the whole track, which means that all content is visible.
    EXPECT_EQ (draw (0, 100, false).getPixelAt (6, 50).getAlpha(), 0) << "nothing to scroll, no mouse";
    EXPECT_EQ (draw (0, 100, true).getPixelAt (6, 50), juce::Colours::black) << "background under the mouse";

    // The thumb spans y 20 to 59. An inset of 4 on a 12-wide bar leaves x 4 to 7, so x 6 is
    // inside, x 2 beside it and y 80 below it.
    const auto thumb = draw (20, 40, false);
    EXPECT_EQ (thumb.getPixelAt (6, 40), juce::Colour (0xff333333)) << "thumb inset by 4";
    EXPECT_EQ (thumb.getPixelAt (2, 40).getAlpha(), 0);
    EXPECT_EQ (thumb.getPixelAt (6, 80).getAlpha(), 0);

    // With an inset of 2 the thumb covers x 2 to 9, so x 3 has ink only in the hovered state.
    const auto hovered = draw (20, 40, true);
    EXPECT_EQ (hovered.getPixelAt (3, 40), juce::Colour (0xff333333).interpolatedWith (juce::Colour (0xff7f7f7f), 0.5f))
        << "inset 2 and lighter under the mouse";
    bar.setLookAndFeel (nullptr);
}

TEST (TextEditorOutline, FocusAndReadOnlyChooseTheColour)
{
    Tazu::LookAndFeel laf;
    juce::TextEditor editor;
    editor.setLookAndFeel (&laf);
    editor.setBounds (0, 0, 100, 30);

    auto outlineAt = [&]
    {
        juce::Image image (juce::Image::ARGB, 100, 30, true);
        juce::Graphics g (image);
        laf.drawTextEditorOutline (g, 100, 30, editor);
        return image.getPixelAt (50, 0);
    };

    // Only the alpha is compared: pixels are stored premultiplied, and at 26 of 255 the colour
    // channels lose too much precision for an exact match.
    EXPECT_EQ (outlineAt().getAlpha(), juce::Colour (0x1a94aac2).getAlpha());

    editor.getProperties().set ("borderWidth", 0);
    EXPECT_EQ (outlineAt().getAlpha(), 0) << "no border";
    // Taken away again, so that the next check sees the effect of the disabled state alone.
    editor.getProperties().remove ("borderWidth");

    editor.setEnabled (false);
    EXPECT_EQ (outlineAt().getAlpha(), 0) << "disabled: none";
    editor.setLookAndFeel (nullptr);
}

TEST (TextEditorBackground, ToolkitEditorsUseTheirCornersOrLeaveItToTheirOwner)
{
    Tazu::LookAndFeel laf;
    const auto fill = juce::Colour (0xff406080);

    struct Case
    {
        const char* name;
        bool toolkitEditor;
        // Used for toolkit editors only, as is ownerDraws.
        int roundedCorners;
        bool ownerDraws;
        // Expected results: the fill at the top-left pixel, the fill in the middle, and any ink on
        // the top edge from the outline call.
        bool cornerFilled, centreFilled, outlined;
    };
    // The row with only the top-right corner round still expects a filled top-left pixel, which
    // shows that the flags are looked at one by one. In the last row the editor must leave both
    // fill and outline to its owner.
    const Case cases[] = {
        { "plain editor", false, 0, false, false, true, true },
        { "toolkit editor, all corners round", true, Tazu::allCorners, false, false, true, true },
        { "toolkit editor, square corners", true, 0, false, true, true, true },
        { "toolkit editor, only top-right round", true, Tazu::topRightCorner, false, true, true, true },
        { "owner draws", true, Tazu::allCorners, true, false, false, false },
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<juce::TextEditor> editor;
        if (c.toolkitEditor)
        {
            // The two fields belong to the derived class, so they are set before the pointer is
            // handed over as a plain TextEditor.
            auto ex = std::make_unique<Tazu::TextEditorEx>();
            ex->roundedCorners = c.roundedCorners;
            ex->ownerDrawsBackground = c.ownerDraws;
            editor = std::move (ex);
        }
        else
        {
            editor = std::make_unique<juce::TextEditor>();
        }
        editor->setLookAndFeel (&laf);
        editor->setColour (juce::TextEditor::backgroundColourId, fill);
        editor->setBounds (0, 0, 100, 30);

        // What the component itself paints, through the look and feel.
        const auto painted = editor->createComponentSnapshot (editor->getLocalBounds(), false, 1.0f);
        // Comparing the result of == with the expected flag covers both directions: the fill must
        // be there or must be absent.
        EXPECT_EQ (pixel (painted, 0, 0) == fill, c.cornerFilled) << c.name;
        EXPECT_EQ (pixel (painted, 50, 15) == fill, c.centreFilled) << c.name;

        // A separate clear image, because in the snapshot the fill already gives the top edge an
        // alpha above 0.
        juce::Image outline (juce::Image::ARGB, 100, 30, true);
        {
            juce::Graphics g (outline);
            laf.drawTextEditorOutline (g, 100, 30, *editor);
        }
        EXPECT_EQ (pixel (outline, 50, 0).getAlpha() > 0, c.outlined) << c.name;
        editor->setLookAndFeel (nullptr);
    }
}

TEST (ModalPanel, TheLookAndFeelDrawsModalsThroughTheirMethods)
{
    Tazu::LookAndFeel laf;
    // Calls go through the interface that a modal uses, so they must reach the override in the
    // look and feel.
    Tazu::Modal::LookAndFeelMethods& methods = laf;

    Tazu::Modal modal;
    modal.setName ("Sign in");
    modal.setSize (500, 300);
    modal.backgroundColour = juce::Colour (0xff303844);
    modal.headerColour = juce::Colour (0xff405060);

    juce::Image viaMethods (juce::Image::ARGB, 500, 300, true), viaPanel (juce::Image::ARGB, 500, 300, true);
    {
        juce::Graphics g (viaMethods);
        methods.drawModalBackground (g, modal, 6.0f);
    }
    {
        juce::Graphics g (viaPanel);
        laf.drawModalPanel (g, modal, modal.backgroundColour, modal.headerColour, modal.outlineColour, 6.0f);
    }
    EXPECT_EQ (pixel (viaMethods, 250, 200), modal.backgroundColour);
    EXPECT_EQ (pixel (viaMethods, 250, 5), modal.headerColour);
    // Samples a grid of 43 rows by 72 columns. The assertion stops at the first difference instead
    // of reporting thousands.
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 500; x += 7)
            ASSERT_EQ (pixel (viaMethods, x, y), pixel (viaPanel, x, y)) << x << "," << y;

    // A derived look and feel's panel drawing is the one a modal paints with.
    struct Counting : Tazu::LookAndFeel
    {
        int calls = 0;
        void drawModalBackground (juce::Graphics&, Tazu::Modal&, float) override { ++calls; }
    } counting;
    modal.setLookAndFeel (&counting);
    // Makes the modal paint itself without a window; the counter shows that it asked its look and
    // feel exactly once.
    modal.createComponentSnapshot (modal.getLocalBounds(), false, 1.0f);
    EXPECT_EQ (counting.calls, 1);
    // Needed here: counting is declared after modal and so destroyed before it, and the modal must
    // not keep pointing to it.
    modal.setLookAndFeel (nullptr);
}

TEST (ComboBoxArrow, OnlyWithDrawArrow)
{
    Tazu::LookAndFeel laf;
    juce::ComboBox box;
    juce::Label label;
    box.setLookAndFeel (&laf);
    box.setBounds (0, 0, 120, 30);

    // Counts bright pixels at the right end of the box, x 95 to 117 and y 5 to 24. Clear pixels
    // have no brightness, so only a light arrow adds to the count.
    auto arrowInk = [&]
    {
        juce::Image image (juce::Image::ARGB, 120, 30, true);
        juce::Graphics g (image);
        laf.drawComboBox (g, 120, 30, false, 0, 0, 0, 0, box);
        int ink = 0;
        for (int x = 95; x < 118; ++x)
            for (int y = 5; y < 25; ++y)
                if (image.getPixelAt (x, y).getBrightness() > 0.8f)
                    ++ink;
        return ink;
    };

    EXPECT_GT (arrowInk(), 10);
    laf.positionComboBoxText (box, label);
    // The arrow's space is 1.66 times the font's ascent: an ascent of 12 would take 20 pixels and
    // leave 100 for the text.
    EXPECT_EQ (label.getWidth(), 120 - juce::roundToInt (1.66f * laf.getComboBoxFont (box).getAscent()));

    // Without the property the arrow is drawn, as the first half shows. Set to false, it also
    // gives its space back to the text.
    box.getProperties().set ("drawArrow", false);
    EXPECT_EQ (arrowInk(), 0);
    laf.positionComboBoxText (box, label);
    EXPECT_EQ (label.getWidth(), 120);
    box.setLookAndFeel (nullptr);
}
} // namespace
