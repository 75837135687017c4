/*
 * Checks modal panels and dialogs over a parent component in a shown window: their texts, sizes,
 * keys, focus, stacking and backdrop. DialogFixture gives its cases a Parent whose text field has
 * the focus, so that a case can show a dialog and see where the focus goes once it is hidden.
 * Triggered clicks take effect through the message loop; a case therefore records the answer in a
 * callback, pumps until it has arrived and then looks at the dialog. PanelLookAndFeel draws for
 * the fixture and counts its calls, while the last case uses the toolkit's own drawing.
 */
#include "ModalDialog.h"
#include "LookAndFeel.h"
#include "MarkdownViewer.h"
#include "TestEnvironment.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

using namespace Tazu;
using TazuTest::pump;

namespace
{
/** The toolkit's look and feel drawing the panels plainly through its modal methods. */
struct PanelLookAndFeel : Tazu::LookAndFeel
{
    // Raised on each drawing, so a case can wait until the window has really painted the panel.
    // gtest makes a new fixture for each case, so both start at 0 there.
    int backgrounds = 0, buttons = 0;

    void drawModalBackground (juce::Graphics& g, Modal& modal, float cornerSize) override
    {
        ++backgrounds;
        auto b = modal.getLocalBounds().toFloat();
        g.setColour (modal.backgroundColour);
        g.fillRoundedRectangle (b, cornerSize);
        g.setColour (modal.headerColour);
        g.fillRect (b.withHeight (100.0f));
        g.setColour (modal.headerColour.contrasting (0.66f));
        g.setFont (getPopupMenuFont().withHeight (35.0f));
        g.drawText (modal.getName(), b.withHeight (100.0f), juce::Justification::centred, false);
    }

    void drawModalButton (juce::Graphics& g, juce::Button& button, bool over, bool, const juce::String&) override
    {
        ++buttons;
        const bool isDefault = button.getProperties()["defaultButton"];
        auto colour = isDefault ? juce::Colour (0xfffc8152) : juce::Colour (0xff202730).brighter (0.2f);
        g.setColour (over ? colour.contrasting (0.1f) : colour);
        g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 6.0f);
        g.setColour (juce::Colour (0xff121214));
        g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
    }
};

/** A window content with a focusable field, like the main component. */
struct Parent : juce::Component
{
    juce::TextEditor field;
    juce::Colour fill { 0xff3050a0 };

    Parent()
    {
        addAndMakeVisible (field);
        field.setBounds (20, 20, 200, 30);
        field.setText ("focused before");
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (fill);
        g.setColour (juce::Colours::white);
        // White columns of 20 at 0, 40, 80 and so on, with fill between them. The backdrop case
        // reads single pixels by this pattern: x = 20 is the first column of fill beside a white
        // stripe, x = 30 lies in the middle of the fill.
        for (int x = 0; x < getWidth(); x += 40)
            g.fillRect (x, 0, 20, getHeight());
    }
};

struct DialogFixture : ::testing::Test
{
    PanelLookAndFeel lookAndFeel;
    // Declared after lookAndFeel and before window, so the window is destroyed first and the look
    // and feel last.
    Parent parent;
    std::unique_ptr<TazuUiTest::TestWindow> window;

    void SetUp() override
    {
        parent.setLookAndFeel (&lookAndFeel);
        window = std::make_unique<TazuUiTest::TestWindow> (parent, 1000, 700);
        ASSERT_TRUE (window->waitUntilShowing (true));
        // The cases expect the focus to come back to this field, so it must have it before a
        // dialog is shown. The focus may arrive late, hence the wait; a failed ASSERT here makes
        // gtest skip the body of the case.
        parent.field.grabKeyboardFocus();
        ASSERT_TRUE (TazuTest::pumpUntil ([this]
                                          { return parent.field.hasKeyboardFocus (false); },
                                          3000));
    }

    void TearDown() override
    {
        window.reset();
        parent.setLookAndFeel (nullptr);
    }
};
} // namespace

// Each asterisk ends a piece and empty pieces are kept, so n asterisks give n + 1 pieces and the
// pieces at odd positions follow an opening asterisk: "*a*b*c*" has four and gives five, with a
// and c at 1 and 3. An asterisk in double quotes stays in its text.
TEST (ModalDialogText, AsterisksSplitTheMessage)
{
    struct Case
    {
        const char* message;
        juce::StringArray pieces;
    };
    const std::vector<Case> cases {
        { "Delete *Welko* now?", { "Delete ", "Welko", " now?" } },
        { "**bold start", { "", "", "bold start" } },
        { "odd *count here", { "odd ", "count here" } },
        { "a \"*\" star", { "a \"*\" star" } },
        { "no marks", { "no marks" } },
        { "*a*b*c*", { "", "a", "b", "c", "" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ModalDialog::splitHighlights (c.message), c.pieces) << c.message;
}

// A button is 166 wide with 11 between two, so two need 2 * 166 + 11 = 343 and four 4 * 166 + 3 *
// 11 = 697. The row is centred along the bottom edge of the area and then clipped to it: 60 + (400
// - 343) / 2 = 88 and 160 + 300 - 35 = 425 in the first case. In the third, a button 29 high in an
// area of 20 would start at -9 and is cut to 0 with a height of 20.
TEST (ModalFooter, RowIsCentredAndClipped)
{
    struct Case
    {
        juce::Rectangle<int> area;
        int buttons, height;
        juce::Rectangle<int> row;
    };
    const std::vector<Case> cases {
        { { 60, 160, 400, 300 }, 2, 35, { 88, 425, 343, 35 } },
        { { 60, 160, 200, 300 }, 2, 35, { 60, 425, 200, 35 } },
        { { 0, 0, 166, 20 }, 1, 29, { 0, -9 + 9, 166, 20 } },
        { { 10, 10, 1000, 100 }, 4, 29, { 10 + (1000 - 697) / 2, 81, 697, 29 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Modal::footerRowFor (c.area, c.buttons, c.height), c.row);
}

TEST_F (DialogFixture, ButtonsReportTheirIndexAndFocusReturns)
{
    ModalDialog dialog;
    dialog.setButtonHeight (35);
    dialog.setup ("  Install  ", "Install *Welko* and its expansions?", { " Install required", "Install all " }, {});

    int result = -1;
    dialog.show (parent, [&result] (int index)
                 { result = index; });
    pump();
    TazuUiTest::saveSnapshot (parent, "dialog-question");

    EXPECT_TRUE (dialog.isShown());
    EXPECT_EQ (dialog.getName(), "Install");
    EXPECT_EQ (dialog.getButton (0).getButtonText(), "Install required");
    EXPECT_EQ (dialog.getButton (1).getButtonText(), "Install all");
    EXPECT_FALSE ((bool) dialog.getButton (0).getProperties()["defaultButton"]);
    EXPECT_TRUE ((bool) dialog.getButton (1).getProperties()["defaultButton"]);
    EXPECT_EQ (dialog.getButton (0).getWidth(), 166);
    EXPECT_EQ (dialog.getButton (1).getHeight(), 35);
    EXPECT_TRUE (dialog.hasKeyboardFocus (true)) << "focus moves into the panel";
    // Drawn by the window: on its next frame, which may come late without vertical blanks.
    EXPECT_TRUE (TazuTest::pumpUntil ([this]
                                      { return lookAndFeel.backgrounds > 0 && lookAndFeel.buttons > 0; },
                                      5000))
        << lookAndFeel.backgrounds << " backgrounds, " << lookAndFeel.buttons << " buttons drawn";

    // The panel is centred over the parent and the parent cannot be clicked.
    EXPECT_EQ (dialog.getBounds().getCentre(), parent.getLocalBounds().getCentre());
    // The centre of the field, (120, 35), lies beside the panel, so the overlay around the panel
    // is what answers.
    EXPECT_EQ (parent.getComponentAt (parent.field.getBounds().getCentre()), &dialog.getWrapper());

    EXPECT_FALSE (TazuUiTest::pressKey (dialog, juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));
    pump();
    EXPECT_EQ (result, -1) << "Shift+Return is not taken";

    EXPECT_TRUE (TazuUiTest::pressKey (dialog, juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return result >= 0; },
                                      3000));
    EXPECT_EQ (result, 1) << "Return presses the last button";
    EXPECT_FALSE (dialog.isShown()) << "the one-shot form hides first";
    // Hiding takes the wrapper out of the parent but leaves the dialog inside its wrapper, so the
    // same object can be shown again, as happens below.
    EXPECT_EQ (dialog.getParentComponent(), &dialog.getWrapper());
    EXPECT_EQ (dialog.getWrapper().getParentComponent(), nullptr);
    EXPECT_TRUE (parent.field.hasKeyboardFocus (false)) << "focus returns";
    EXPECT_TRUE (Modal::getOpenModals().isEmpty());

    // Clicking the first button with the mouse, shown again.
    result = -1;
    // A callback passed to show() serves one answer, so the second showing needs its own.
    dialog.show (parent, [&result] (int index)
                 { result = index; });
    pump();
    // juce::Button makes its mouse handlers protected; through a reference to the base class,
    // where they are public, they can be called directly.
    juce::Component& first = dialog.getButton (0);
    first.mouseDown (TazuUiTest::mouseEventAt (first, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
    first.mouseUp (TazuUiTest::mouseEventAt (first, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
    pump();
    EXPECT_EQ (result, 0);
}

TEST_F (DialogFixture, OneShotCallbackSurvivesItsOwnRelease)
{
    ModalDialog dialog;
    dialog.setup ("Question", "Go on?", { "No", "Yes" }, {});

    std::vector<std::string> seen;
    // Too long for a string to keep inside itself, so the lambda's copy owns heap memory that is
    // freed together with the callback.
    const std::string payload (4096, 'x');
    dialog.show (parent, [&, payload] (int index)
                 {
                     // The stored callback has been released by now; its captures must live on.
                     seen.push_back (payload.substr (0, 3) + std::to_string (index));
                     // setup() and show() run while the first callback is still on the stack, so
                     // the dialog must already be hidden and ready for a new one. The inner lambda
                     // copies payload from the outer one and takes two letters instead of three,
                     // which tells the answers apart: xxx1, then xx0.
                     dialog.setup ("Second", "Again?", { "OK" }, {});
                     dialog.show (parent, [&, payload] (int i) { seen.push_back (payload.substr (0, 2) + std::to_string (i)); }); });
    dialog.getButton (1).triggerClick();
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return seen.size() == 1; },
                                      3000));
    EXPECT_TRUE (dialog.isShown()) << "a dialog reopened from its own callback";
    dialog.getButton (0).triggerClick();
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return seen.size() == 2; },
                                      3000));
    EXPECT_EQ (seen, (std::vector<std::string> { "xxx1", "xx0" }));
    EXPECT_FALSE (dialog.isShown());
}

TEST_F (DialogFixture, TheButtonThatClosedTheDialogIsReleasedWhileItIsHidden)
{
    ModalDialog dialog;
    dialog.setup ("Question", "Go on?", { "No", "Yes" }, {});
    int result = -1;
    dialog.show (parent, [&result] (int index)
                 { result = index; });
    dialog.getButton (1).triggerClick();
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return result == 1; }));
    // The one-shot form hides before it calls back, so once the result is in, the dialog is
    // already off the screen and no paint will come to settle the button.
    ASSERT_FALSE (dialog.isShown());

    // Left pressed (its repeat timer ticking) until it would next be painted, otherwise.
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return dialog.getButton (1).getState() == juce::Button::buttonNormal; }))
        << "state " << (int) dialog.getButton (1).getState();
}

TEST_F (DialogFixture, StoredCallbackStaysUntilHidden)
{
    ModalDialog dialog ("Progress", "Working", { "Cancel" });
    std::vector<int> results;
    // A callback given to setup() stays for further answers and does not close the dialog, unlike
    // one given to show(). Two clicks therefore give two results, and the dialog is shown until
    // hide().
    dialog.setup ("Progress", "Working", { "Cancel" }, [&results] (int i)
                  { results.push_back (i); });
    dialog.show (parent);
    // triggerClick() posts a message, so the first click has not run yet when the second is asked
    // for.
    dialog.getButton (0).triggerClick();
    dialog.getButton (0).triggerClick();
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return results.size() == 2; },
                                      3000));
    EXPECT_TRUE (dialog.isShown());
    dialog.hide();
    EXPECT_FALSE (dialog.isShown());

    ModalDialog silent ("Notice", "Installing", {});
    silent.show (parent);
    // The key is left untaken here, whereas a plain Modal takes Return as well as other keys.
    EXPECT_FALSE (TazuUiTest::pressKey (silent, juce::KeyPress (juce::KeyPress::returnKey))) << "no buttons: no answer";
    EXPECT_TRUE (silent.footerButtons.empty());
    silent.hide();
}

TEST_F (DialogFixture, SizeFollowsContent)
{
    ModalDialog dialog;
    auto* a = new juce::Component();
    a->setSize (300, 40);
    juce::Component b;
    b.setSize (200, 20);
    dialog.addComponent (a, false);
    dialog.addComponent (&b, true);
    dialog.setup ("T", "", { "OK" }, {});
    dialog.show (parent);

    const auto& m = dialog.margins;
    EXPECT_GE (dialog.getWidth(), 300 + m.getLeft() + m.getRight());
    // Top margin, no message, 40 + 20 for the two stacked components, a button row of 29, the
    // bottom margin and 60 more. Further down the same sum without the 60 of the components gives
    // the height of a dialog with neither message nor components.
    EXPECT_EQ (dialog.getHeight(), m.getTop() + 0 + 60 + 29 + m.getBottom() + 60);
    EXPECT_EQ (a->getY(), m.getTop()) << "stacked directly under the top margin";
    EXPECT_EQ (b.getY(), m.getTop() + 40);
    EXPECT_EQ (a->getX() + a->getWidth() / 2, dialog.getWidth() / 2);
    EXPECT_EQ (b.getX() + b.getWidth() / 2, dialog.getWidth() / 2);
    dialog.hide();

    auto* combo = dialog.addComboBox ("drive", { "C:", "D:" }, 268, 30);
    EXPECT_EQ (dialog.findComboBox ("drive"), combo);
    EXPECT_EQ (combo->getSelectedId(), 1);
    EXPECT_EQ (dialog.findComboBox ("other"), nullptr);
    dialog.removeComponent (&b);
    EXPECT_EQ (b.getParentComponent(), nullptr);

    // A long message, then an empty one: sized without a message area.
    dialog.clearComponents();
    juce::String longText;
    for (int i = 0; i < 60; ++i)
        longText << "word" << i << " ";
    dialog.setup ("Title", longText, { "OK" }, {});
    dialog.show (parent);
    const int withMessage = dialog.getHeight();
    EXPECT_GT (dialog.getMessageLayout().getNumLines(), 1);
    // The message keeps 120 free on each side of the parent, which is 1000 wide: at most 760.
    EXPECT_LE (dialog.getMessageLayout().getWidth(), (float) (1000 - 2 * 120));
    dialog.hide();
    dialog.setup ("Title", "", { "OK" }, {});
    dialog.show (parent);
    EXPECT_EQ (dialog.getHeight(), m.getTop() + 29 + m.getBottom() + 60);
    EXPECT_LT (dialog.getHeight(), withMessage);
    dialog.hide();
}

TEST_F (DialogFixture, ResizingTheParentRewrapsAndRecentres)
{
    juce::String text;
    for (int i = 0; i < 80; ++i)
        text << "word" << i << " ";
    ModalDialog dialog;
    juce::TextEditor name;
    name.setSize (300, 30);
    dialog.addComponent (&name, true);
    dialog.setup ("Title", text, { "OK" }, {});
    dialog.show (parent);
    pump();
    EXPECT_TRUE (name.hasKeyboardFocus (false)) << "the first added component that wants focus gets it";
    const auto linesWide = dialog.getMessageLayout().getNumLines();

    parent.setSize (700, 700);
    pump();
    // With 120 free on each side the widest message goes from 760 down to 460, so the same words
    // need more lines.
    EXPECT_GT (dialog.getMessageLayout().getNumLines(), linesWide);
    EXPECT_EQ (dialog.getWrapper().getBounds(), parent.getLocalBounds());
    EXPECT_EQ (dialog.getBounds().getCentre(), parent.getLocalBounds().getCentre());
    EXPECT_TRUE (dialog.getWrapper().backdrop.isValid());
    EXPECT_EQ (dialog.getWrapper().backdrop.getWidth(), 700) << "the parent is snapshotted anew";
    EXPECT_TRUE (name.hasKeyboardFocus (false)) << "the focused field stays focused";
    dialog.hide();
}

TEST_F (DialogFixture, SecondModalKeepsFocusAndSeesNoFirstPanel)
{
    ModalDialog first, second;
    first.backgroundColour = juce::Colours::red;
    first.setup ("First", "one", { "OK" }, {});
    second.setup ("Second", "two", { "OK" }, {});

    first.show (parent);
    pump();
    second.show (parent);
    pump();
    TazuUiTest::saveSnapshot (parent, "dialog-stacked");

    // The first panel's red does not show in the second's backdrop.
    const auto centre = first.getBounds().getCentre();
    const auto seen = second.getWrapper().backdrop.getPixelAt (centre.x, centre.y);
    // The parent's fill, 0x3050a0, has less red than blue and its stripes are white with as much
    // of both, so a blurred mix has less red than blue. A red panel in the picture would turn that
    // round.
    EXPECT_LT (seen.getRed(), seen.getBlue()) << "backdrop is of the parent without the first modal";
    EXPECT_EQ (Modal::getOpenModals().size(), 2);

    // The two are closed in reverse order: the first panel still covers the parent, so the field
    // gets the focus back no sooner than that one is hidden too.
    second.hide();
    EXPECT_TRUE (first.hasKeyboardFocus (true)) << "closing the second leaves the focus where it is";
    first.hide();
    EXPECT_TRUE (parent.field.hasKeyboardFocus (false)) << "closing the first returns it";
}

TEST_F (DialogFixture, BackdropTintAndBlur)
{
    Modal modal;
    modal.setSize (300, 200);

    // Alpha 0xff hides the parent completely, so a blurred picture of it would not be seen.
    modal.setBackdrop (juce::Colour (0xff101010), 20);
    modal.show (parent);
    EXPECT_FALSE (modal.getWrapper().backdrop.isValid()) << "an opaque tint takes no snapshot";
    // The corner is far from the panel, which takes 350 to 650 across and 250 to 450 down when
    // centred in 1000 by 700.
    auto shot = parent.createComponentSnapshot ({ 0, 0, 10, 10 });
    EXPECT_EQ (shot.getPixelAt (2, 2), juce::Colour (0xff101010));
    modal.hide();

    modal.setBackdrop (juce::Colours::transparentBlack, 0);
    modal.show (parent);
    ASSERT_TRUE (modal.getWrapper().backdrop.isValid());
    // Stripes of 20 px: a radius-0 blur still blurs (radius 2), so edges soften.
    const auto& image = modal.getWrapper().backdrop;
    // x = 20 is the first fill column next to white, so the blur mixes the two colours there. x =
    // 30 is 10 away from the nearest white, out of reach for a radius of 2. Row 600 is well below
    // the text field.
    const auto edge = image.getPixelAt (20, 600);
    EXPECT_NE (edge, juce::Colours::white);
    EXPECT_NE (edge, parent.fill);
    EXPECT_EQ (image.getPixelAt (30, 600), parent.fill) << "no tint, inner stripe unchanged by a small blur";
    // image refers to the wrapper's own member, so its pixels are read before hide() releases
    // them.
    modal.hide();
    EXPECT_FALSE (modal.getWrapper().backdrop.isValid()) << "freed at hide";

    modal.setBackdrop (juce::Colour (0x80303038), 20);
    modal.show (parent);
    pump();
    TazuUiTest::saveSnapshot (parent, "modal-backdrop");
    // Every key is consumed by a plain modal.
    for (auto key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey, (int) 'x' })
        EXPECT_TRUE (modal.keyPressed (juce::KeyPress (key)));
    modal.hide();
}

TEST_F (DialogFixture, DeletedFocusOwnerGetsNoFocus)
{
    // Held by pointer so that it can be deleted while the modal is shown, which is when the modal
    // would still want to give the focus back to it.
    auto extra = std::make_unique<juce::TextEditor>();
    parent.addAndMakeVisible (*extra);
    extra->setBounds (20, 80, 100, 30);
    extra->grabKeyboardFocus();
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return extra->hasKeyboardFocus (false); },
                                      3000));

    Modal modal;
    modal.setSize (200, 200);
    modal.show (parent);
    extra.reset();
    modal.hide(); // must not reach the deleted editor
    EXPECT_FALSE (modal.isShown());
    EXPECT_EQ (Modal::getOpenModals().size(), 0);
}

/** Counts the presses that reach a component (or its children). */
struct PressCounter : juce::MouseListener
{
    int presses = 0;
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
};

TEST_F (DialogFixture, ViewsAddedOrRaisedWhileShownStayBelowTheOverlays)
{
    ModalDialog first, second;
    first.setup ("First", "one", { "OK" }, {});
    second.setup ("Second", "two", { "OK" }, {});
    first.show (parent);
    second.show (parent);
    pump();

    // A view the parent adds (and brings to the front) while the modals are shown.
    juce::TextButton late ("late");
    int lateClicks = 0;
    late.onClick = [&lateClicks]
    { ++lateClicks; };
    parent.addAndMakeVisible (late);
    late.setBounds (parent.getLocalBounds());
    late.toFront (false);

    // JUCE draws children in list order, so the last one is on top.
    const auto& children = parent.getChildren();
    ASSERT_GE (children.size(), 3);
    EXPECT_EQ (children.getLast(), &second.getWrapper()) << "the last shown stays on top";
    EXPECT_EQ (children[children.size() - 2], &first.getWrapper());
    EXPECT_EQ (parent.getComponentAt (10, 10), &second.getWrapper());

    // A real click beside the panel reaches the overlay, not the view below it.
    PressCounter overlayPresses;
    // One counter listens to both views, so the wait below ends wherever the click lands;
    // lateClicks then tells whether it was the wrong one. true includes the children of the
    // wrapper.
    second.getWrapper().addMouseListener (&overlayPresses, true);
    late.addMouseListener (&overlayPresses, false);
    TazuUiTest::realClick (parent.localPointToGlobal (juce::Point<int> (10, 10)));
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return overlayPresses.presses > 0; },
                                      3000));
    pump();
    EXPECT_EQ (lateClicks, 0) << "a click went through the overlay";
    second.getWrapper().removeMouseListener (&overlayPresses);
    late.removeMouseListener (&overlayPresses);

    second.hide();
    EXPECT_EQ (parent.getChildren().getLast(), &first.getWrapper());
    first.hide();
    EXPECT_EQ (parent.getComponentAt (10, 10), &late) << "once closed, the view takes clicks again";
    parent.removeChildComponent (&late);
}

TEST_F (DialogFixture, TabReturnAndFocusTakenBehindStayInsideTheShownModal)
{
    juce::TextButton behind ("behind");
    int behindClicks = 0;
    behind.onClick = [&behindClicks]
    { ++behindClicks; };
    behind.setWantsKeyboardFocus (true);
    parent.addAndMakeVisible (behind);
    behind.setBounds (20, 80, 100, 30);

    ModalDialog dialog;
    dialog.setup ("Question", "Go on?", { "No", "Yes" }, {});
    int result = -1;
    dialog.show (parent, [&result] (int index)
                 { result = index; });
    pump();

    // Without a focused component f is null and isParentOf gives false, so a lost focus counts as
    // outside too.
    const auto inside = [&]
    {
        auto* f = juce::Component::getCurrentlyFocusedComponent();
        return f == &dialog || dialog.isParentOf (f);
    };

    // As after a click on an empty spot of the panel: the panel itself has the focus.
    dialog.grabKeyboardFocus();
    // Five steps with two buttons go round the dialog more than once. The wait's own result is not
    // used, as what counts is where the focus is afterwards.
    for (int i = 0; i < 5; ++i)
    {
        auto* before = juce::Component::getCurrentlyFocusedComponent();
        TazuUiTest::realKey ("Tab");
        TazuTest::pumpUntil ([&]
                             { return juce::Component::getCurrentlyFocusedComponent() != before; },
                             2000);
        ASSERT_TRUE (inside()) << "Tab " << i + 1 << " left the dialog for "
                               << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                                       ? juce::Component::getCurrentlyFocusedComponent()->getName()
                                       : juce::String ("nothing"));
    }

    // A covered component that takes the focus (a view rebuilt meanwhile) gives it back.
    behind.grabKeyboardFocus();
    EXPECT_TRUE (TazuTest::pumpUntil (inside, 3000)) << "the covered button kept the focus";

    TazuUiTest::realKey ("Return");
    // Either outcome ends the wait, so a Return that goes to the covered button is reported at
    // once instead of after three seconds.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return result >= 0 || behindClicks > 0; },
                                      3000));
    EXPECT_EQ (behindClicks, 0) << "Return pressed a button behind the dialog";
    EXPECT_GE (result, 0);
    parent.removeChildComponent (&behind);
}

// juce::Component calls resized() when the size changes, not when the same bounds are set again.
// Swapping one button for two at the same size therefore needs a layout that does not depend on
// that call.
TEST_F (DialogFixture, AReusedDialogOfTheSameSizeLaysOutItsNewButtons)
{
    ModalDialog dialog;
    dialog.setup ("Title", "The same message", { "OK" }, {});
    dialog.show (parent);
    const auto size = dialog.getLocalBounds();
    dialog.hide();

    dialog.setup ("Title", "The same message", { "No", "Yes" }, {});
    dialog.show (parent);
    pump();
    ASSERT_EQ (dialog.getLocalBounds(), size) << "the case needs a dialog of the same size";
    // The row of two is clipped to the footer area and shared between them.
    const auto row = Modal::footerRowFor (dialog.margins.subtractedFrom (dialog.getLocalBounds()), 2, 29);
    EXPECT_EQ (dialog.getButton (0).getX(), row.getX());
    EXPECT_EQ (dialog.getButton (1).getRight(), row.getRight());
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (dialog.getButton (i).getWidth(), (row.getWidth() - 11) / 2) << i;
        EXPECT_EQ (dialog.getButton (i).getHeight(), 29) << i;
    }
    EXPECT_FALSE (dialog.getButton (0).getBounds().intersects (dialog.getButton (1).getBounds()));
    EXPECT_TRUE ((bool) dialog.getButton (1).getProperties()["defaultButton"]);
    EXPECT_FALSE ((bool) dialog.getButton (0).getProperties()["defaultButton"]);
    dialog.hide();
}

TEST (ModalDialogLook, LicenceDialogWithTheToolkitLookAndFeel)
{
    Tazu::LookAndFeel toolkit;
    Parent parent;
    parent.setLookAndFeel (&toolkit);
    parent.fill = juce::Colour (0xff212a30);
    TazuUiTest::TestWindow window (parent, 1200, 900);
    ASSERT_TRUE (window.waitUntilShowing (true));

    juce::String licence = "# Licence Agreement\n\nPlease read this agreement carefully.\n\n";
    for (int i = 1; i <= 12; ++i)
        licence << "## " << i << ". Section\n- The user may install the software on the computers they own.\n"
                << "- The software stays the maker's property.\n\n";

    MarkdownViewerComponent viewer (licence);
    juce::ToggleButton accept ("I accept the licence agreement");
    ModalDialog dialog;
    // Top, left, bottom, right. The top margin of 140 is where the viewer is expected below.
    dialog.margins = { 140, 60, 60, 60 };
    dialog.setButtonHeight (35);
    dialog.addComponent (&viewer, true);
    dialog.addComponent (&accept, true);
    // Sizes follow the parent: 1200 by 900 gives the viewer 800 by 500 and the tick box 400 by 25,
    // and 1000 by 800 later gives the viewer 600 by 400. The lambda holds references, so the
    // viewer, the box and the parent have to outlive its last call.
    dialog.onLayout = [&]
    {
        viewer.setSize (parent.getWidth() - 400, parent.getHeight() - 400);
        accept.setSize (parent.getWidth() - 800, 25);
    };
    dialog.setup ("Licence Agreement", "", { "Decline", "Accept" }, {});
    int result = -1;
    dialog.show (parent, [&result] (int i)
                 { result = i; });
    TazuUiTest::pump (100);
    TazuUiTest::saveSnapshot (parent, "dialog-licence");

    EXPECT_EQ (viewer.getWidth(), 800);
    EXPECT_EQ (viewer.getY(), 140) << "stacked under the top margin";
    EXPECT_EQ (accept.getY(), 140 + viewer.getHeight());
    EXPECT_GT (viewer.getViewedComponent()->getHeight(), viewer.getHeight()) << "the licence scrolls";

    // The default button is drawn in the toolkit's accent.
    auto& acceptButton = dialog.getButton (1);
    const auto shot = parent.createComponentSnapshot (parent.getLocalBounds());
    // The point is inside the button, near its top left corner, and is converted because the
    // snapshot is in the parent's coordinates.
    const auto p = parent.getLocalPoint (&acceptButton, juce::Point<int> (6, 4));
    EXPECT_EQ (shot.getPixelAt (p.x, p.y), juce::Colour (0xfffc8152));

    parent.setSize (1000, 800);
    TazuUiTest::pump();
    EXPECT_EQ (viewer.getWidth(), 600) << "onLayout runs again when the parent is resized";

    dialog.getButton (0).triggerClick();
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return result >= 0; },
                                      3000));
    EXPECT_EQ (result, 0);
    dialog.clearComponents();
    parent.setLookAndFeel (nullptr);
}
