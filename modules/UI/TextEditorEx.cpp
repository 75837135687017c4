/*
 * Editing begins and ends with the keyboard focus. The mouse handlers let the editor take the
 * focus, focusGained() then starts the watch for clicks outside, and such a click, Return or
 * Escape gives the focus away, which leads to focusLost() and stops the watch. The field with the
 * icon wraps one such editor: it paints the background, outline and icon, and the editor forwards
 * its focus changes so that the field repaints. Font and indents are derived from the height in
 * resized().
 */
#include "TextEditorEx.h"

#include "Drawing.h"
#include "Icons.h"
#include "LookAndFeel.h"

namespace Tazu
{
namespace
{
    // JUCE 7's TextEditor keeps a global mouse listener of its own for its whole life (it tells
    // a touch screen's virtual keyboard where the last press landed), and any global listener
    // makes juce::Desktop query the pointer every 100 ms: one editor on screen woke an idle
    // window ten times a second. The member is private; an explicit instantiation, which the
    // language exempts from access checks, names it (a JUCE without it fails to compile here).
    template <auto member>
    struct JuceEditorListener
    {
        friend juce::MouseListener& juceGlobalMouseListenerOf (juce::TextEditor& editor)
        {
            return (juce::MouseListener&) (editor.*member); // a private base of a const member
        }
    };
    // The friend defined inside the template cannot be found by name until it is declared here at
    // namespace scope.
    juce::MouseListener& juceGlobalMouseListenerOf (juce::TextEditor& editor);
    // This instantiation generates the friend's body; without it the calls below would have no
    // definition.
    template struct JuceEditorListener<&juce::TextEditor::globalMouseListener>;
} // namespace

TextEditorEx::ClickoutSideListener::ClickoutSideListener (TextEditorEx& owner) : editor (owner) {}

// As a member, the listener is destroyed before the juce::TextEditor base, so JUCE's own listener
// still exists when it is removed here.
TextEditorEx::ClickoutSideListener::~ClickoutSideListener() { setActive (false); }

void TextEditorEx::ClickoutSideListener::setActive (bool shouldListen)
{
    // The early return keeps additions and removals paired, so calling this repeatedly with one
    // value is harmless.
    JUCE_ASSERT_MESSAGE_THREAD
    if (shouldListen == active)
        return;
    active = shouldListen;
    // JUCE's own listener of the editor listens only while this one does.
    auto& desktop = juce::Desktop::getInstance();
    if (active)
    {
        desktop.addGlobalMouseListener (this);
        desktop.addGlobalMouseListener (&juceGlobalMouseListenerOf (editor));
    }
    else
    {
        desktop.removeGlobalMouseListener (this);
        desktop.removeGlobalMouseListener (&juceGlobalMouseListenerOf (editor));
    }
}

void TextEditorEx::ClickoutSideListener::mouseDown (const juce::MouseEvent& e)
{
    // The events come from anywhere on the desktop, so the test uses screen coordinates. Right and
    // bottom edges are exclusive: x 100 with width 50 covers 100 to 149.
    const auto p = e.getScreenPosition();
    auto inside = [p] (juce::Rectangle<int> r)
    { return r.getX() <= p.x && p.x < r.getRight() && r.getY() <= p.y && p.y < r.getBottom(); };

    // The frame of an icon field counts as inside: its mouse-down hands the focus to the
    // editor just before this listener runs.
    auto* field = dynamic_cast<IconTextEditor*> (editor.getParentComponent());
    if (inside (editor.getScreenBounds()) || (field != nullptr && inside (field->getScreenBounds())))
        return;

    if (editor.hasKeyboardFocus (true))
        editor.giveAwayKeyboardFocus();
}

//==============================================================================

TextEditorEx::TextEditorEx (const juce::String& componentName, juce::juce_wchar passwordCharacter)
    : juce::TextEditor (componentName, passwordCharacter)
{
    // The base constructor has just registered its listener; it stays off the desktop until
    // setActive (true) adds it back.
    juce::Desktop::getInstance().removeGlobalMouseListener (&juceGlobalMouseListenerOf (*this));
    setSelectAllWhenFocused (true);
    setWantsKeyboardFocus (false);
    setJustification (juce::Justification::centredLeft);

    // setBorder and setIndents run resized(), which would scale the indents to height 0.
    const juce::ScopedValueSetter<bool> noScaling (autoScale, false);
    setBorder (juce::BorderSize<int> (0));
    setIndents (6, 4);
}

TextEditorEx::~TextEditorEx() = default;

juce::Rectangle<int> TextEditorEx::getCaretRectangleForCharIndex (int index) const
{
    auto r = juce::TextEditor::getCaretRectangleForCharIndex (index);
    // Takes a fifteenth off the caret height in whole pixels: 30 becomes 28, and anything below 15
    // is unchanged.
    return r.withHeight (juce::jmax (0, r.getHeight() - r.getHeight() / 15));
}

void TextEditorEx::returnPressed()
{
    // The base class goes first, so its Return handling runs while the editor still has the focus.
    // A multi-line editor keeps the focus.
    juce::TextEditor::returnPressed();
    if (! isMultiLine())
        juce::Component::unfocusAllComponents();
}

void TextEditorEx::escapePressed()
{
    juce::TextEditor::escapePressed();
    if (! isMultiLine())
        juce::Component::unfocusAllComponents();
}

void TextEditorEx::mouseDown (const juce::MouseEvent& e)
{
    // Remembered from the press because mouseUp() and mouseDoubleClick() must ignore presses that
    // began on another component.
    pressedOnSelf = e.eventComponent == this;
    juce::TextEditor::mouseDown (e);
}

void TextEditorEx::mouseUp (const juce::MouseEvent& e)
{
    // While doubleClickToEdit is set, as by default, a release only reaches the base class;
    // clickToEdit starts editing on a single click only when doubleClickToEdit is off.
    if (! pressedOnSelf || doubleClickToEdit)
    {
        juce::TextEditor::mouseUp (e);
        return;
    }

    // The hit test rejects a press that was dragged off the editor before its release.
    if (clickToEdit && ! getWantsKeyboardFocus() && hitTest (e.getPosition().x, e.getPosition().y))
    {
        // The grab needs the flag set. Clearing it afterwards leaves the focus in place but keeps
        // the editor from taking it by other routes later.
        setWantsKeyboardFocus (true);
        grabKeyboardFocus();
        setWantsKeyboardFocus (false);
    }
}

void TextEditorEx::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Once editing, a double click falls through to the base class and its text selection.
    if (pressedOnSelf && doubleClickToEdit && ! hasFocus)
    {
        setWantsKeyboardFocus (true);
        grabKeyboardFocus();
        // With clickToEdit off the flag stays on, so later clicks can focus the editor directly.
        setWantsKeyboardFocus (! clickToEdit);
        return;
    }
    juce::TextEditor::mouseDoubleClick (e);
}

void TextEditorEx::updateFocusBehaviour()
{
    if (auto* lf = dynamic_cast<Tazu::LookAndFeel*> (&getLookAndFeel()))
    {
        // The wish is captured once, before this method first overwrites it. An editor that began
        // with false goes to true under a look and feel that wants focus, and back to false when
        // that no longer holds.
        if (! initialWantsFocus.has_value())
            initialWantsFocus = getWantsKeyboardFocus();
        setWantsKeyboardFocus (lf->controlsWantKeyboardFocus() || *initialWantsFocus);
    }
}

void TextEditorEx::parentHierarchyChanged()
{
    juce::TextEditor::parentHierarchyChanged();
    updateFocusBehaviour();
}

void TextEditorEx::lookAndFeelChanged()
{
    juce::TextEditor::lookAndFeelChanged();
    // Takes the typeface from the new look and feel; resized() only rescales the current font.
    if (! isMultiLine() && autoScale)
        if (auto* lf = dynamic_cast<Tazu::LookAndFeel*> (&getLookAndFeel()))
            applyFontToAllText (lf->getFont (0.75f * (float) getHeight()));
    updateFocusBehaviour();
}

void TextEditorEx::focusGained (FocusChangeType cause)
{
    applyFontToAllText (getFont());
    juce::TextEditor::focusGained (cause);
    hasFocus = true;
    clickOutsideListener.setActive (true);
    // JUCE calls focusGained() on the focused component alone, so the field has to be told for its
    // outline to appear.
    if (auto* field = dynamic_cast<IconTextEditor*> (getParentComponent()))
        field->focusGained (cause);
}

void TextEditorEx::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    hasFocus = false;
    clickOutsideListener.setActive (false);
    // Clears the selection and returns the caret to the start of the text.
    setHighlightedRegion ({ 0, 0 });
    applyFontToAllText (getFont());
    if (auto* field = dynamic_cast<IconTextEditor*> (getParentComponent()))
        field->focusLost (cause);
}

void TextEditorEx::resized()
{
    juce::TextEditor::resized();
    if (! autoScale)
        return;

    // Whole pixels: height 24 gives i = 3, so a left indent of 4, a top indent of 3 and a font
    // height of 18. setIndents() runs resized() again, which settles because the second pass asks
    // for the same indents.
    const int i = (int) ((float) getHeight() * 0.125f);
    setIndents (i + i / 2, i);
    if (! isMultiLine())
        applyFontToAllText (getFont().withHeight (0.75f * (float) getHeight()));
}

//==============================================================================

IconTextEditor::IconTextEditor (const juce::String& spec) : iconSpec (spec)
{
    editor.clickToEdit = false;
    editor.ownerDrawsBackground = true;
    // Must come before addAndMakeVisible(): joining the parent runs updateFocusBehaviour(), which
    // records this value as the initial wish.
    editor.setWantsKeyboardFocus (true);
    editor.addListener (this);
    // paint() reads this property as the outline thickness, so no focus outline shows until it is
    // set to more than 0.
    editor.getProperties().set ("borderWidth", 0);
    addAndMakeVisible (editor);
}

IconTextEditor::~IconTextEditor()
{
    editor.removeListener (this);
}

float IconTextEditor::getCornerSize() const
{
    // At height 30, a roundness of 1 gives 15 and -6 gives 6.
    const auto h = (float) getFieldHeight();
    return roundness >= 0.0f ? roundness * 0.5f * h : -roundness;
}

void IconTextEditor::mouseDown (const juce::MouseEvent&)
{
    editor.grabKeyboardFocus();
}

void IconTextEditor::paint (juce::Graphics& g)
{
    const auto h = (float) getFieldHeight();
    const auto corner = getCornerSize();
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId, false));
    g.fillRoundedRectangle (bounds, corner);

    if (editor.isEnabled() && editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
    {
        const auto& props = editor.getProperties();
        const float b = props.contains ("borderWidth") ? (float) props["borderWidth"] : 1.0f;
        // The stroke is centred on its path, so moving the path in by half the thickness and
        // shrinking the radius equally keeps the outer edge on the field's border.
        const auto inset = bounds.reduced (b / 2.0f);
        g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRoundedRectangle (inset.withSize (juce::jmax (0.0f, inset.getWidth()), juce::jmax (0.0f, inset.getHeight())),
                                corner - b / 2.0f,
                                b);
    }

    // The icon follows the text size: field height 30 and font height 20 give a 16-pixel square at
    // y = 7. A third of the corner radius moves it right, clear of the rounding.
    const float s = 0.8f * editor.getFont().getHeight();
    const juce::Rectangle<float> square ((h - s) / 2.0f + corner * 0.33f, (h - s) / 2.0f, s, s);
    g.setColour (editor.findColour (juce::TextEditor::textColourId));
    g.fillPath (getIconPath (iconSpec, square));
}

void IconTextEditor::focusGained (FocusChangeType)
{
    repaint();
}

void IconTextEditor::focusLost (FocusChangeType)
{
    repaint();
}

void IconTextEditor::resized()
{
    const int h = getFieldHeight();
    const int w = getWidth();

    // The editor is child 0 from the constructor, so child 1 is the extra one. At 200 x 30 the
    // editor gets x 30, width 140, and the extra child a 26-pixel square at x 170. A child added
    // later is placed only when resized() runs again.
    if (getNumChildComponents() > 1)
    {
        editor.setBounds (h, 2, juce::jmax (w - 2 * h, 0), juce::jmax (h, 4) - 4);
        getChildComponent (1)->setBounds (w - h, 2, h - 4, h - 4);
    }
    else
    {
        editor.setBounds (h, 2, juce::jmax (w - h, 0), juce::jmax (h, 4) - 4);
    }
}

void IconTextEditor::textEditorTextChanged (juce::TextEditor&)
{
    // getChildComponent() returns null when there is no second child.
    if (auto* extra = getChildComponent (1))
        extra->repaint();
}

} // namespace Tazu
