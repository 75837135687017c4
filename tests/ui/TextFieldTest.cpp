/*
 * Checks the text fields in two ways. The geometry tests size fields and editors without a window
 * and compare bounds, corners, fonts, indents and carets with worked-out numbers. The other tests
 * share a fixture that puts a plain editor, an icon field and a button on a page in a test window,
 * then click, send keys and move the focus and look at how the editors react. The effect of a
 * click may arrive through the message loop, so these tests pump messages until it shows or a
 * limit passes.
 */
#include "FocusedCaret.h"
#include "LookAndFeel.h"
#include "TestEnvironment.h"
#include "TextEditorEx.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

using namespace Tazu;

namespace
{
// Lets a test change the answer to controlsWantKeyboardFocus while it runs. Setting wantFocus does
// nothing by itself: the components ask again when a look-and-feel change is sent.
struct KeyboardLookAndFeel : Tazu::LookAndFeel
{
    bool wantFocus = false;
    bool controlsWantKeyboardFocus() const override { return wantFocus; }
};

struct Page : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff212a30)); }
};

} // namespace

// For a height h the editor starts at x = h, y = 2 and is h - 4 high. Its width is w - h, or w -
// 2h beside a child, which gets a square of h - 4 at x = w - h. At 853 by 50 that is 853 - 100 =
// 753 for the editor and x = 803 for the child.
TEST (TextFieldGeometry, IconFieldLayout)
{
    struct Case
    {
        int w, h;
        bool extra;
        juce::Rectangle<int> editor, child;
    };
    // The last two rows are too small for the sums: 30 - 80 and 3 - 4 are negative, so the
    // editor's width or height stops at 0, while the child may start left of the field, at 30 - 40
    // = -10.
    const std::vector<Case> cases {
        { 200, 40, false, { 40, 2, 160, 36 }, {} },
        { 200, 40, true, { 40, 2, 120, 36 }, { 160, 2, 36, 36 } },
        { 853, 50, true, { 50, 2, 753, 46 }, { 803, 2, 46, 46 } },
        { 30, 40, true, { 40, 2, 0, 36 }, { -10, 2, 36, 36 } },
        { 100, 3, false, { 3, 2, 97, 0 }, {} },
    };
    for (const auto& c : cases)
    {
        IconTextEditor field ("inline:none/");
        juce::Component child;
        if (c.extra)
            field.addAndMakeVisible (child);
        field.setSize (c.w, c.h);
        EXPECT_EQ (field.editor.getBounds(), c.editor) << c.w << "x" << c.h;
        if (c.extra)
        {
            EXPECT_EQ (child.getBounds(), c.child);
        }
    }
}

// A negative roundness is a fixed corner in pixels, 5 at both heights here. A roundness of 1
// follows the height instead: 10 at height 20 and 25 at height 50.
TEST (TextFieldGeometry, CornerFollowsRoundness)
{
    IconTextEditor field ("inline:none/");
    for (int h : { 20, 50 })
    {
        field.setSize (200, h);
        field.roundness = -5.0f;
        EXPECT_FLOAT_EQ (field.getCornerSize(), 5.0f);
        field.roundness = 1.0f;
        EXPECT_FLOAT_EQ (field.getCornerSize(), (float) h / 2.0f);
        field.roundness = 0.0f;
        EXPECT_FLOAT_EQ (field.getCornerSize(), 0.0f);
    }
}

TEST (TextFieldGeometry, FontIndentsAndCaretFollowTheHeight)
{
    struct Case
    {
        int height, left, top;
        float font;
    };
    // In these rows the font is three quarters of the height and the top indent an eighth of it:
    // 24 gives 18 and 3.
    const std::vector<Case> cases { { 40, 7, 5, 30.0f }, { 24, 4, 3, 18.0f }, { 8, 1, 1, 6.0f } };
    for (const auto& c : cases)
    {
        TextEditorEx editor;
        editor.setText ("Text");
        editor.setSize (200, c.height);
        EXPECT_EQ (editor.getLeftIndent(), c.left) << c.height;
        EXPECT_EQ (editor.getTopIndent(), c.top);
        EXPECT_FLOAT_EQ (editor.getFont().getHeight(), c.font);
    }

    // Without autoScale the indents stay at 6 and 4, at a height where scaling would give 7 and 5.
    TextEditorEx fixed;
    fixed.autoScale = false;
    fixed.setSize (200, 40);
    EXPECT_EQ (fixed.getLeftIndent(), 6);
    EXPECT_EQ (fixed.getTopIndent(), 4);

    for (float fontHeight : { 15.0f, 30.0f, 10.0f })
    {
        TextEditorEx editor;
        editor.autoScale = false;
        editor.setFont (juce::Font (fontHeight));
        editor.setText ("abc");
        editor.setSize (200, 60);
        // The qualified name calls the base class's version, which gives the uncut caret to
        // compare with.
        const auto base = editor.juce::TextEditor::getCaretRectangleForCharIndex (1);
        const auto caret = editor.getCaretRectangleForCharIndex (1);
        // The division is in whole numbers: a base height of 30 loses 2 and leaves 28, 15 leaves
        // 14, and a height below 15 is not cut at all.
        EXPECT_EQ (caret.getHeight(), base.getHeight() - base.getHeight() / 15) << fontHeight;
        EXPECT_EQ (caret.getPosition(), base.getPosition());
    }
}

// Member order matters: the look and feel is declared before the components that use it and the
// window after the page it shows, so destruction in reverse order never leaves one with a dead
// partner.
struct FieldWindowFixture : ::testing::Test
{
    KeyboardLookAndFeel lookAndFeel;
    Page page;
    TextEditorEx plain { "plain" };
    IconTextEditor field { "inline:none/" };
    juce::TextButton other { "other" };
    std::unique_ptr<TazuUiTest::TestWindow> window;

    void SetUp() override
    {
        page.setLookAndFeel (&lookAndFeel);
        page.addAndMakeVisible (plain);
        page.addAndMakeVisible (field);
        page.addAndMakeVisible (other);
        plain.setBounds (20, 20, 200, 30);
        field.setBounds (20, 80, 300, 40);
        other.setBounds (20, 150, 100, 30);
        other.setWantsKeyboardFocus (true);
        plain.setText ("one two three");
        window = std::make_unique<TazuUiTest::TestWindow> (page, 400, 260);
        // A failed assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE (window->waitUntilShowing (true));
    }

    void TearDown() override
    {
        window.reset();
        page.setLookAndFeel (nullptr);
    }

    juce::Point<int> screenCentre (juce::Component& c) { return c.getScreenBounds().getCentre(); }
};

TEST_F (FieldWindowFixture, DefaultEditorNeedsADoubleClick)
{
    // A component that does not want the focus gets none from a plain click, so the double click
    // has to be handled by the editor itself.
    EXPECT_FALSE (plain.getWantsKeyboardFocus());
    EXPECT_FALSE (plain.watchesClicksOutside()) << "an editor without the focus leaves the desktop alone";
    TazuUiTest::realClick (screenCentre (plain));
    EXPECT_FALSE (plain.hasKeyboardFocus (true)) << "a single click does not focus";

    TazuUiTest::realClick (screenCentre (plain), 2);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return plain.hasKeyboardFocus (true); },
                                      2000))
        << "a double click does";
    EXPECT_FALSE (plain.getWantsKeyboardFocus()) << "and afterwards it wants no focus again";
    EXPECT_TRUE (plain.isFocused());
    EXPECT_TRUE (plain.watchesClicksOutside());

    TazuUiTest::realClick (screenCentre (other));
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! plain.hasKeyboardFocus (true); },
                                      3000))
        << "a click elsewhere ends editing";
    EXPECT_FALSE (plain.isFocused());
    EXPECT_TRUE (plain.getHighlightedRegion().isEmpty());
    EXPECT_FALSE (plain.watchesClicksOutside());
}

TEST_F (FieldWindowFixture, FieldTakesFocusFromItsWrapperAndKeepsItInside)
{
    field.editor.setText ("name@example.de");
    // The field is 40 high, so its editor begins at x = 40. The point (10, 20) therefore hits the
    // wrapper, which has to pass the focus on.
    TazuUiTest::realClick (field.getScreenBounds().getTopLeft() + juce::Point<int> (10, 20)); // on the icon
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return field.editor.hasKeyboardFocus (true); },
                                      2000));

    TazuUiTest::realClick (screenCentre (field.editor));
    EXPECT_TRUE (field.editor.hasKeyboardFocus (true)) << "a click inside keeps the focus";

    // The focus outline has the width of the editor's "borderWidth": 0 as built.
    auto shotOfField = [&]
    { return page.createComponentSnapshot (field.getBounds()); };
    auto shot = shotOfField();
    // Both pixels lie left of the editor, one in the top edge and one well inside, so they differ
    // just when an outline is drawn. A width of 2 covers rows 0 and 1 and leaves row 3 plain.
    EXPECT_EQ (shot.getPixelAt (5, 1), shot.getPixelAt (5, 12)) << "no outline with border width 0";
    field.editor.getProperties().set ("borderWidth", 2);
    field.repaint();
    shot = shotOfField();
    TazuUiTest::saveSnapshot (page, "text-field-focused");
    EXPECT_NE (shot.getPixelAt (5, 1), shot.getPixelAt (5, 12)) << "a 2-pixel focus outline";
    EXPECT_EQ (shot.getPixelAt (5, 3), shot.getPixelAt (5, 12));
    // The border width is still 2 here, so the outline can vanish only through the lost focus.
    field.editor.giveAwayKeyboardFocus();
    shot = shotOfField();
    EXPECT_EQ (shot.getPixelAt (5, 1), shot.getPixelAt (5, 12)) << "the outline follows the focus";
    field.editor.grabKeyboardFocus();

    field.editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr) << "Return leaves no component focused";
}

TEST_F (FieldWindowFixture, TheCaretBlinksOnlyWhileItsEditorHasTheFocus)
{
    // An editable field that never had the focus (as the hidden sign-in form's) wakes nothing.
    const auto caretOf = [] (juce::Component& editor) -> FocusedCaret*
    {
        // A depth-first search, because the caret sits below the editor's inner components and not
        // directly in it. The function object refers to itself by reference, which holds as long
        // as the search runs inside this lambda.
        std::function<FocusedCaret*(juce::Component&)> find = [&] (juce::Component& c) -> FocusedCaret*
        {
            if (auto* caret = dynamic_cast<FocusedCaret*> (&c))
                return caret;
            for (auto* child : c.getChildren())
                if (auto* caret = find (*child))
                    return caret;
            return nullptr;
        };
        return find (editor);
    };
    auto* unfocused = caretOf (plain);
    ASSERT_NE (unfocused, nullptr) << "the look and feel makes the editor's caret";
    ASSERT_FALSE (plain.hasKeyboardFocus (false));
    EXPECT_FALSE (unfocused->isBlinking());
    EXPECT_FALSE (unfocused->isVisible());

    field.editor.setText ("name@example.de");
    auto* caret = caretOf (field.editor);
    ASSERT_NE (caret, nullptr);
    // Gives a known start without the focus, whatever opening the window did with it.
    field.editor.giveAwayKeyboardFocus();
    EXPECT_FALSE (caret->isBlinking());
    EXPECT_FALSE (caret->isVisible());

    field.editor.grabKeyboardFocus();
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return field.editor.hasKeyboardFocus (false); },
                                      2000));
    EXPECT_TRUE (caret->isBlinking());
    EXPECT_TRUE (caret->isVisible()) << "shown at once";
    // The caret was just seen to be visible, so a change within the limit means that the timer has
    // switched it off.
    const auto shownBefore = caret->isVisible();
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return caret->isVisible() != shownBefore; },
                                      3000))
        << "and it blinks";

    field.editor.giveAwayKeyboardFocus();
    EXPECT_FALSE (caret->isBlinking());
    EXPECT_FALSE (caret->isVisible());

    // Hiding a focused field takes the focus and so the timer with it.
    field.editor.grabKeyboardFocus();
    ASSERT_TRUE (caret->isBlinking());
    // The wrapper is hidden, not the editor itself: losing a visible parent must be enough to stop
    // the blinking.
    field.setVisible (false);
    EXPECT_FALSE (caret->isBlinking());
}

TEST_F (FieldWindowFixture, LookAndFeelDecidesKeyboardFocus)
{
    EXPECT_FALSE (plain.getWantsKeyboardFocus());
    EXPECT_TRUE (field.editor.getWantsKeyboardFocus()) << "its own setting is kept";
    lookAndFeel.wantFocus = true;
    // Passes the change down to the page's children. The plain editor then takes over the new
    // answer, while the field's editor must ignore it both times.
    page.sendLookAndFeelChange();
    EXPECT_TRUE (plain.getWantsKeyboardFocus());
    lookAndFeel.wantFocus = false;
    page.sendLookAndFeelChange();
    EXPECT_FALSE (plain.getWantsKeyboardFocus());
    EXPECT_TRUE (field.editor.getWantsKeyboardFocus());
}

TEST_F (FieldWindowFixture, WithoutDoubleClickToEditDoubleClicksSelectWords)
{
    field.editor.doubleClickToEdit = false;
    field.editor.setText ("alpha beta gamma");
    // Aims 5 pixels past the left indent, at the start of the first word, and at half the editor's
    // height of 40 - 4 = 36.
    const auto start = field.editor.getScreenBounds().getTopLeft() + juce::Point<int> (field.editor.getLeftIndent() + 5, 18);
    TazuUiTest::realClick (start, 2);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return field.editor.getHighlightedText().isNotEmpty(); },
                                      3000));
    ASSERT_TRUE (field.editor.hasKeyboardFocus (true));
    EXPECT_EQ (field.editor.getHighlightedText(), "alpha");

    // The key goes straight to the editor, so its effects can be checked without pumping. Escape
    // has to drop the selection as well as the focus.
    field.editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr) << "Escape ends editing too";
    EXPECT_TRUE (field.editor.getHighlightedRegion().isEmpty());
}
