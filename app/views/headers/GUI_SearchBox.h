#pragma once

#include <TextEditorEx.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The expansions header's search field: a hint, a clear button and one callback per
    change of the text. Message thread. */
class GUI_SearchBox : public juce::Component,
                      private juce::TextEditor::Listener
{
public:
    static constexpr int clearButtonSize = 20, clearButtonInset = 20, clearButtonTop = 15;
    static constexpr int editorX = 62, editorY = 10, editorWidth = 409, editorHeight = 27;
    static constexpr float cornerSize = 4.0f;
    static inline const juce::Rectangle<float> searchIconArea { 30.0f, 15.5f, 16.0f, 16.0f };

    GUI_SearchBox();
    ~GUI_SearchBox() override;

    /** Called with the whole text after every change; set by the content area. */
    std::function<void (const juce::String&)> onTextChanged;

    juce::String getText() const { return editor.getText(); }

    void paint (juce::Graphics&) override;
    void resized() override;

    class ClearButton : public juce::TextButton
    {
    public:
        ClearButton();
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

private:
    void textEditorTextChanged (juce::TextEditor&) override;

    Tazu::TextEditorEx editor { {}, 0 };
    ClearButton clearButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_SearchBox)
};
