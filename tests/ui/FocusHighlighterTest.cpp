/*
 * Drives the highlighter through a small window holding a button, a text editor and a viewport
 * with scrolled content, and checks where its ring sits, when it shows and what it paints. The
 * fixture builds the window. Most tests then call focus(), which hands the ring its focus notice
 * directly, and read back its parent, bounds and visibility. Painting is checked pixel by pixel on
 * an image taken by snapshot().
 */
#include "FocusHighlighter.h"
#include "LookAndFeel.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
struct GUI_DialLike : juce::Component
{
    GUI_DialLike() { setWantsKeyboardFocus (true); }
};

class FocusHighlighterTest : public ::testing::Test
{
protected:
    FocusHighlighterTest()
    {
        top.setLookAndFeel (&laf);
        top.setSize (400, 300);

        button.setBounds (20, 20, 80, 30);
        top.addAndMakeVisible (button);
        editor.setBounds (20, 60, 120, 24);
        top.addAndMakeVisible (editor);

        content.setSize (360, 600);
        inner.setBounds (10, 200, 100, 30);
        content.addAndMakeVisible (inner);
        // The false keeps ownership here: content is a member, so the viewport must not delete it.
        viewport.setViewedComponent (&content, false);
        viewport.setBounds (150, 20, 200, 200);
        top.addAndMakeVisible (viewport);

        // A component must be showing on the desktop before it can take keyboard focus.
        top.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        top.setVisible (true);
        top.addChildComponent (ring);
    }

    ~FocusHighlighterTest() override
    {
        // The ring moves between parents, so the one to leave is looked up: top, the viewport or
        // none. The void() gives both branches the same type.
        ring.getParentComponent() != nullptr ? ring.getParentComponent()->removeChildComponent (&ring) : void();
        top.setLookAndFeel (nullptr);
    }

    void focus (juce::Component& c)
    {
        c.setWantsKeyboardFocus (true);
        c.grabKeyboardFocus();
        ring.globalFocusChanged (&c); // the desktop's notice is asynchronous
    }

    // Declared first, so it is destroyed last, after the components that draw with it.
    Tazu::LookAndFeel laf;
    juce::Component top;
    juce::TextButton button { "Button" };
    juce::TextEditor editor;
    juce::Viewport viewport;
    juce::Component content;
    juce::TextButton inner { "Inner" };
    Tazu::FocusHighlighter ring;
};

TEST_F (FocusHighlighterTest, RingSurroundsTheFocusedComponent)
{
    focus (button);
    EXPECT_EQ (ring.getParentComponent(), &top);
    EXPECT_TRUE (ring.isVisible());
    // Default "focus" 3: 11 pixels beyond the component.
    EXPECT_EQ (ring.getBounds(), button.getBounds().expanded (11));
}

TEST_F (FocusHighlighterTest, SideProperties)
{
    button.getProperties().set ("focusLeft", 10);
    focus (button);
    // The side's value adds to the common one: 10 + 3 + 8 = 21 pixels on the left, where the other
    // sides keep 3 + 8 = 11.
    EXPECT_EQ (ring.getBounds(), button.getBounds().expanded (11).withLeft (button.getX() - 21));

    button.getProperties().set ("focusLeft", 0);
    button.getProperties().set ("focus", 0);
    button.getProperties().set ("focusBottom", 4);
    ring.globalFocusChanged (&button);
    // With "focus" 0 only the fixed 8 remain per side: x is 20 - 8 = 12 and the width 80 + 16 =
    // 96. The bottom gets 4 more, so the height is 30 + 16 + 4 = 50.
    EXPECT_EQ (ring.getBounds(), juce::Rectangle<int> (12, 12, 96, 50));

    // Sizes never go negative.
    EXPECT_EQ (Tazu::FocusHighlighter::ringBoundsFor ({ 0, 0, 0, 0 }, button).getWidth(), 16);
    button.getProperties().set ("focus", -20);
    EXPECT_EQ (Tazu::FocusHighlighter::ringBoundsFor ({ 0, 0, 10, 10 }, button).getWidth(), 16)
        << "10 - 40 is taken as 0 before the 16 are added";
}

TEST_F (FocusHighlighterTest, FollowsIntoAViewportAndScrolls)
{
    focus (inner);
    // The ring joins the viewport, not the scrolled content, so its bounds are in viewport
    // coordinates and must be updated on each scroll.
    EXPECT_EQ (ring.getParentComponent(), &viewport);
    EXPECT_TRUE (ring.isVisible());
    EXPECT_EQ (ring.getBounds(), viewport.getLocalArea (&inner, inner.getLocalBounds()).expanded (11));

    // No focus notice is sent from here on; the ring has to react to the moves and state changes
    // themselves.
    viewport.setViewPosition (0, 150);
    EXPECT_EQ (ring.getBounds(), viewport.getLocalArea (&inner, inner.getLocalBounds()).expanded (11))
        << "moves with the scrolled content";

    inner.setVisible (false);
    EXPECT_FALSE (ring.isVisible()) << "hidden with its component";
    inner.setVisible (true);
    EXPECT_TRUE (ring.isVisible());

    inner.setEnabled (false);
    EXPECT_FALSE (ring.isVisible());
    inner.setEnabled (true);
    EXPECT_TRUE (ring.isVisible());

    // The inner button's own visible flag stays true here; only its parent is hidden.
    content.setVisible (false);
    EXPECT_FALSE (ring.isVisible()) << "an ancestor hidden";
}

TEST_F (FocusHighlighterTest, NoRingForEditorsOptionsOrOptedOut)
{
    focus (editor);
    EXPECT_FALSE (ring.isVisible());

    focus (button);
    EXPECT_TRUE (ring.isVisible());
    button.setName ("Options");
    ring.globalFocusChanged (&button);
    EXPECT_FALSE (ring.isVisible());

    // An ordinary name again, so that the property alone is what keeps the ring away.
    button.setName ("b");
    button.getProperties().set ("enableFocusHighlighter", false);
    ring.globalFocusChanged (&button);
    EXPECT_FALSE (ring.isVisible());

    ring.globalFocusChanged (nullptr);
    EXPECT_FALSE (ring.isVisible());
}

TEST_F (FocusHighlighterTest, DisabledHighlighterIgnoresFocus)
{
    focus (button);
    ring.setEnabled (false);
    focus (inner);
    // The button lives in top and the inner one in the viewport, so the ring's parent tells which
    // of them it follows.
    EXPECT_EQ (ring.getParentComponent(), &top);
    ring.setEnabled (true);
    EXPECT_EQ (ring.getParentComponent(), &viewport) << "catches up with the focus when enabled";
}

// Calls paint() directly on a cleared image, so visibility plays no part and alpha 0 means nothing
// was drawn at that pixel.
juce::Image snapshot (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paint (g);
    return image;
}

TEST_F (FocusHighlighterTest, PaintsRingsOnlyWithAnOuterColourDefined)
{
    focus (button);
    auto image = snapshot (ring);
    // Middle ring: cornflower blue, 2 thick, 8 inside the highlighter's edge.
    EXPECT_EQ (image.getPixelAt (ring.getWidth() / 2, 8), juce::Colours::cornflowerblue);
    EXPECT_EQ (image.getPixelAt (ring.getWidth() / 2, 4).getAlpha(), 0) << "outer ring transparent";
    EXPECT_EQ (image.getPixelAt (ring.getWidth() / 2, ring.getHeight() / 2).getAlpha(), 0);

    ring.setColour (Tazu::FocusHighlighter::outerRingColourId, juce::Colours::red);
    image = snapshot (ring);
    EXPECT_EQ (image.getPixelAt (ring.getWidth() / 2, 5), juce::Colours::red);

    juce::LookAndFeel_V4 plain;
    ring.setLookAndFeel (&plain);
    image = snapshot (ring);
    // The red set on the ring itself is still in place, so it is the look and feel that decides.
    EXPECT_EQ (image.getPixelAt (ring.getWidth() / 2, 8).getAlpha(), 0) << "only with the toolkit's look and feel";
    // The plain look and feel is a local and dies before the ring, which must let go of it first.
    ring.setLookAndFeel (nullptr);
}

TEST_F (FocusHighlighterTest, DialsGetCircles)
{
    GUI_DialLike dial;
    dial.setBounds (200, 230, 40, 40);
    top.addAndMakeVisible (dial);
    focus (dial);
    ASSERT_TRUE (ring.isVisible());
    const auto image = snapshot (ring);
    // A circle leaves the corners of its box empty where a rounded rectangle would not.
    const int d = 9 + 3;
    // The ring is 40 + 22 = 62 pixels square with its centre at 31, so this pixel lies about 26
    // from the centre, outside the circle whose blue is met about 22 from it.
    EXPECT_EQ (image.getPixelAt (d, d).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (ring.getWidth() / 2, 9), juce::Colours::cornflowerblue);
    top.removeChildComponent (&dial);
}

// Here the ring gets no direct call: the desktop's own notice must reach it, hence the wait.
TEST_F (FocusHighlighterTest, FollowsRealFocusChanges)
{
    button.setWantsKeyboardFocus (true);
    button.grabKeyboardFocus();
    if (! button.hasKeyboardFocus (false))
        GTEST_SKIP() << "the X server gave the window no keyboard focus";
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ring.getFocusedComponent() == &button && ring.isVisible(); },
                                      3000));
}

} // namespace
