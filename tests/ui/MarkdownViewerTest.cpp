/*
 * Checks how lines of Markdown become items, how a viewer sizes and lays them out, and what is
 * finally drawn. The parser cases fill a MarkdownGroup directly, while the viewer cases set a
 * size, text or style and read the result back from the item tree under getRoot(). kindOf sorts
 * items by their dynamic type for both. The licence case shows a window and compares a snapshot
 * with positions added up from the item heights.
 */
#include "MarkdownViewer.h"
#include "TestEnvironment.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

using namespace Tazu;

namespace
{
enum class Kind
{
    rule,
    blank,
    text
};

// Text is the fallback: an item that is neither a line nor a space counts as text, and so does a
// null pointer, because dynamic_cast turns null into null.
Kind kindOf (const MarkdownItem* item)
{
    if (dynamic_cast<const MarkdownLine*> (item) != nullptr)
        return Kind::rule;
    if (dynamic_cast<const MarkdownVSpace*> (item) != nullptr)
        return Kind::blank;
    return Kind::text;
}

// The rendering case looks up the --- rule and needs it inside the visible part of a viewer 520
// high, so text added above that line can push it out of reach.
const char* licenceText = "# Licence Agreement\n"
                          "\n"
                          "Please read this agreement carefully before you install or use the software.\n"
                          "\n"
                          "## 1. Grant of licence\n"
                          "The maker grants you a personal, non-transferable right to use the software on the computers you own.\n"
                          "\n"
                          "- You may install the software on up to three computers.\n"
                          "  This line continues the item above and lines up with its text.\n"
                          "- You may not rent, lend or resell the software.\n"
                          "    * Nested items are indented by their leading white space.\n"
                          "\n"
                          "### 1.1 Updates\n"
                          "1. Updates are part of the software.\n"
                          "2. They may be installed automatically.\n"
                          "---\n"
                          "Copyright 2026 Tazu. All rights reserved.\n";
} // namespace

TEST (MarkdownParser, LinesBecomeItems)
{
    struct Case
    {
        const char* line;
        Kind kind;
        const char* text; // displayed text
        // Pixels. A leading space counts 7, a tab 28 and a bullet column 14, and indent includes
        // the bullet: two spaces and a bullet give 2 * 7 + 14 = 28, a tab and a bullet 28 + 14 =
        // 42.
        int indent, bulletWidth, top, bottom;
    };

    // Each line is parsed after a blank line, so that it starts from its own white space.
    const std::vector<Case> cases {
        { "# Title", Kind::text, "Title", 0, 0, 15, 15 },
        { "## Part", Kind::text, "Part", 0, 0, 10, 10 },
        { "### Section ##", Kind::text, "Section", 0, 0, 5, 5 },
        { "#### Deeper", Kind::text, "#### Deeper", 0, 0, 0, 0 },
        { "  # Not a heading", Kind::text, "# Not a heading", 14, 0, 0, 0 },
        { "- item", Kind::text, "item", 14, 14, 0, 0 },
        { "* item", Kind::text, "item", 14, 14, 0, 0 },
        { "+ item", Kind::text, "item", 14, 14, 0, 0 },
        { "  - nested", Kind::text, "nested", 28, 14, 0, 0 },
        { "\t* tabbed", Kind::text, "tabbed", 42, 14, 0, 0 },
        { "3. third", Kind::text, "third", 14, 14, 0, 0 },
        { "2024 was a year", Kind::text, "was a year", 14, 14, 0, 0 },
        { "- ", Kind::text, "-", 0, 0, 0, 0 },
        { "-item", Kind::text, "-item", 0, 0, 0, 0 },
        { "- - -", Kind::text, "- -", 14, 14, 0, 0 },
        { "---and more", Kind::rule, "\n", 0, 0, 0, 0 },
        { "****", Kind::rule, "\n", 0, 0, 0, 0 },
        { "___", Kind::rule, "\n", 0, 0, 0, 0 },
        { " \t ", Kind::blank, "\n", 0, 0, 0, 0 },
        { "plain words", Kind::text, "plain words", 0, 0, 0, 0 },
    };

    MarkdownStyle style;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        MarkdownGroup group (400);
        group.addLines ({ "", c.line }, style);
        // Item 0 is the empty item a group starts with, item 1 comes from the empty line and item
        // 2 is the line under test.
        ASSERT_EQ (group.getNumItems(), 3);
        auto* item = group.getItem (2);
        ASSERT_EQ (kindOf (item), c.kind);
        if (c.kind == Kind::rule || c.kind == Kind::blank)
        {
            EXPECT_EQ (item->getHeight(), 15);
            EXPECT_EQ (item->getText(), "\n\n");
            continue;
        }
        auto* text = dynamic_cast<MarkdownText*> (item);
        EXPECT_EQ (text->getText(), juce::String (c.text) + "\n");
        EXPECT_EQ (text->getIndent(), c.indent);
        EXPECT_EQ (text->getBulletWidth(), c.bulletWidth);
        EXPECT_EQ (text->getTopMargin(), c.top);
        EXPECT_EQ (text->getBottomMargin(), c.bottom);
        // The margins come on top of the least height of 15: a level-1 heading is at least 15 + 15
        // + 15 = 45 high.
        EXPECT_EQ (text->getHeight(), juce::jmax ((int) text->getTextLayout().getHeight(), 15) + c.top + c.bottom);
    }
}

TEST (MarkdownParser, BulletsAndContinuationLines)
{
    MarkdownStyle style;
    MarkdownGroup group (400);
    // The leading empty item shifts the lines by one: item 1 is the first bullet, 3 the blank
    // line, 4 the line after it and 6 the one that starts with a year.
    group.addLines ({ "  - item", "      continued", "", "   after blank", "- x", "2026 words" }, style);

    auto* item = dynamic_cast<MarkdownText*> (group.getItem (1));
    auto* continued = dynamic_cast<MarkdownText*> (group.getItem (2));
    auto* afterBlank = dynamic_cast<MarkdownText*> (group.getItem (4));
    ASSERT_TRUE (item && continued && afterBlank);

    // Six spaces of its own would give 6 * 7 = 42; the expected value is the 2 * 7 + 14 = 28 of
    // the bullet above.
    EXPECT_EQ (continued->getIndent(), item->getIndent()) << "continuation lines line up with the item's text";
    EXPECT_EQ (continued->getBulletWidth(), 14);
    EXPECT_EQ (continued->getBulletLayout().getNumLines(), 0) << "and have no bullet";
    EXPECT_EQ (continued->getText(), "continued\n");
    EXPECT_EQ (afterBlank->getIndent(), 21) << "after a blank line the own white space counts";
    EXPECT_EQ (afterBlank->getBulletWidth(), 0);

    // Writes the glyph count of each run one after the other, so "1" means one run with one glyph
    // and "4" one run of four; two runs of two would read "22".
    auto bulletOf = [] (const MarkdownText* t)
    {
        juce::String s;
        auto& layout = t->getBulletLayout();
        for (int l = 0; l < layout.getNumLines(); ++l)
            for (auto* run : layout.getLine (l).runs)
                s << juce::String ((int) run->glyphs.size());
        return s;
    };
    EXPECT_EQ (bulletOf (item), "1") << "one bullet glyph";
    EXPECT_EQ (bulletOf (dynamic_cast<MarkdownText*> (group.getItem (6))), "4") << "the year as the bullet";
}

TEST (MarkdownViewer, ContentSizeAndAccessibleText)
{
    MarkdownViewerComponent viewer;
    viewer.setSize (150, 300);
    EXPECT_EQ (viewer.getViewedComponent()->getWidth(), 200) << "at least 200 wide";
    EXPECT_EQ (viewer.getViewedComponent()->getHeight(), 40) << "empty text: only the padding";
    // The padding is 20 on each side: 200 - 2 * 20 = 160 in width, and 40 in height when there is
    // nothing to show.
    EXPECT_EQ (viewer.getRoot()->getWidth(), 160);
    EXPECT_EQ (viewer.createAccessibilityHandler()->getValueInterface()->getCurrentValueAsString(), "");

    viewer.setSize (612, 300);
    viewer.setText ("line\r\n");
    // 612 less the padding of 40 is 572; another 12 of the width stay out of the content.
    EXPECT_EQ (viewer.getRoot()->getWidth(), 560);
    ASSERT_EQ (viewer.getRoot()->getNumItems(), 3);
    EXPECT_EQ (kindOf (viewer.getRoot()->getItem (2)), Kind::blank) << "a final line break ends with a blank line";
    EXPECT_EQ (viewer.getViewedComponent()->getHeight(), viewer.getRoot()->getHeight() + 40);
    const auto handler = viewer.createAccessibilityHandler();
    // The text item gives "line\n" and the blank line "\n\n"; the leading empty item adds nothing.
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "line\n\n\n");
    EXPECT_TRUE (handler->getValueInterface()->isReadOnly());
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::staticText);

    // auto makes a copy, so the viewer sees the larger font no sooner than setStyle.
    auto style = viewer.getStyle();
    style.fontSizes[0] = 40.0f;
    const auto before = viewer.getRoot()->getHeight();
    viewer.setStyle (style);
    EXPECT_GT (viewer.getRoot()->getHeight(), before) << "a new style lays the text out again";
}

TEST (MarkdownViewer, LongTextWrapsAndScrolls)
{
    juce::String text;
    for (int i = 0; i < 200; ++i)
        text << "- Paragraph " << i << " with enough words to wrap over more than one line of the viewer at this width.\n";
    EXPECT_GT (text.length(), 10000);

    MarkdownViewerComponent viewer (text);
    viewer.setSize (400, 300);
    // 200 items at the least height of 15 come to 3000, so a total above 5000 points to a second
    // line.
    EXPECT_GT (viewer.getViewedComponent()->getHeight(), 200 * 25) << "items wrap onto two lines";
    EXPECT_TRUE (viewer.getVerticalScrollBar().isVisible());
    EXPECT_FALSE (viewer.getHorizontalScrollBar().isVisible());
}

TEST (MarkdownViewer, RendersTheLicenceText)
{
    struct Window : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff212a30)); }
    } window;
    MarkdownViewerComponent viewer (licenceText);
    MarkdownStyle style;
    style.colours = { juce::Colour (0xffd0d8e0), juce::Colour (0xfffc8152), juce::Colour (0xff1ab188), juce::Colour (0xff94aac2), juce::Colour (0xff55606c) };
    style.cornerSize = 6.0f;
    viewer.setStyle (style);
    window.addAndMakeVisible (viewer);
    TazuUiTest::TestWindow shown (window, 700, 560);
    viewer.setBounds (20, 20, 660, 520);
    ASSERT_TRUE (shown.waitUntilShowing());

    const auto image = window.createComponentSnapshot (window.getLocalBounds());
    TazuUiTest::saveSnapshot (window, "markdown-licence");

    // The level-1 heading is drawn in its colour near the top; the rule in colours[4].
    auto countColour = [&image] (juce::Colour c, juce::Rectangle<int> area)
    {
        // Colours have to match exactly, so the smoothed edges of letters are not counted; the
        // heading is therefore asked for little more than 20 hits.
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getPixelARGB().getNativeARGB() == c.getPixelARGB().getNativeARGB())
                    ++n;
        return n;
    };
    EXPECT_GT (countColour (juce::Colour (0xfffc8152), { 20, 40, 660, 60 }), 20) << "heading pixels";

    auto* root = viewer.getRoot();
    int ruleTop = 0;
    for (int i = 0; i < root->getNumItems(); ++i)
    {
        if (kindOf (root->getItem (i)) == Kind::rule && dynamic_cast<MarkdownLine*> (root->getItem (i)))
            break;
        ruleTop += root->getItem (i)->getHeight();
    }
    // Viewer top, padding, the heights of the items above, then 7 to reach the middle row of an
    // item 15 high. This holds while the viewer is not scrolled.
    const int ruleY = 20 + 20 + ruleTop + 7;
    ASSERT_LT (ruleY, 540);
    const auto ruleColour = image.getPixelAt (300, ruleY);
    // 0x40 lies between the red of the window's ground, 0x21, and that of colours[4], 0x55.
    EXPECT_GT (ruleColour.getRed(), 0x40) << "the rule is drawn across the strip";
    // The items are 660 - 12 - 40 = 608 wide, so more than 600 equal pixels mean a rule from edge
    // to edge.
    EXPECT_GT (countColour (image.getPixelAt (300, ruleY), { 40, ruleY, 620, 1 }), 600);
}

TEST (MarkdownViewer, IndentWiderThanTheViewer)
{
    MarkdownViewerComponent viewer ("\t\t\t\t\t\t\t\t\t\t- deeply nested words that cannot fit\nnext");
    viewer.setSize (100, 200);
    // Ten tabs and the bullet give 10 * 28 + 14 = 294, while the content is held at 200 wide and
    // its items at 160.
    auto* item = dynamic_cast<const MarkdownText*> (viewer.getRoot()->getItem (1));
    ASSERT_NE (item, nullptr);
    EXPECT_GT (item->getIndent(), viewer.getRoot()->getWidth());
    EXPECT_GE (item->getHeight(), 15);
    juce::Image image (juce::Image::ARGB, 200, 200, true);
    juce::Graphics g (image);
    viewer.paintEntireComponent (g, false); // draws clipped, without a negative area
}
