#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace Tazu
{

/** The program's single-line text editor: editing ends on a click anywhere outside it
    or on Return and Escape; font and indents follow its height; its keyboard-focus
    behaviour comes from the look and feel. Message thread only. */
class TextEditorEx : public juce::TextEditor
{
public:
    explicit TextEditorEx (const juce::String& componentName = {}, juce::juce_wchar passwordCharacter = 0);
    ~TextEditorEx() override;

    float cornerSize = 5.0f;
    int roundedCorners = 15; // 1 top-left, 2 top-right, 4 bottom-right, 8 bottom-left
    bool autoScale = true;
    bool doubleClickToEdit = true;
    bool clickToEdit = true;
    bool ownerDrawsBackground = false;

    bool isFocused() const noexcept { return hasFocus; }

    juce::Rectangle<int> getCaretRectangleForCharIndex (int index) const override;
    void returnPressed() override;
    void escapePressed() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void resized() override;

    /** Ends editing when a mouse-down lands outside the editor's screen bounds. It listens
        to the desktop only while the editor has the focus (and so does JUCE's own global
        listener of the editor): a global mouse listener makes the desktop poll the pointer. */
    class ClickoutSideListener : private juce::MouseListener
    {
    public:
        explicit ClickoutSideListener (TextEditorEx& owner);
        ~ClickoutSideListener() override;

        void setActive (bool shouldListen);
        bool isActive() const noexcept { return active; }

    private:
        void mouseDown (const juce::MouseEvent&) override;
        TextEditorEx& editor;
        bool active = false;
    };

    /** Whether clicks outside are watched (while the editor has the focus). */
    bool watchesClicksOutside() const noexcept { return clickOutsideListener.isActive(); }

private:
    void updateFocusBehaviour();

    ClickoutSideListener clickOutsideListener { *this };
    bool hasFocus = false;
    bool pressedOnSelf = false;
    std::optional<bool> initialWantsFocus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextEditorEx)
};

/** A rounded field with an icon on the left around one TextEditorEx, with room for one
    more child on the right. Message thread only. */
class IconTextEditor : public juce::Component,
                       private juce::TextEditor::Listener
{
public:
    explicit IconTextEditor (const juce::String& iconSpec);
    ~IconTextEditor() override;

    TextEditorEx editor;
    float roundness = 0.0f; // r >= 0: r x half the height; -p: p pixels
    juce::String iconSpec;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void resized() override;
    virtual int getFieldHeight() const { return getHeight(); }

    /** The corner radius for the current height. */
    float getCornerSize() const;

private:
    void textEditorTextChanged (juce::TextEditor&) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconTextEditor)
};

} // namespace Tazu
