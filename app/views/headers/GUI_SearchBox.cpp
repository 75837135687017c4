/*
 * Paints a rounded search field and lays a see-through text editor and a clear button over it.
 * Typing and clearing both end in textEditorTextChanged, which shows or hides the button and then
 * hands the text to onTextChanged. The editor holds the text; nothing here keeps a second copy.
 */
#include "views/headers/GUI_SearchBox.h"

#include "AppIcons.h"
#include "views/style/GuiPalette.h"

GUI_SearchBox::ClearButton::ClearButton()
{
    setName ("clear search");
    setButtonText ("search search");
    setDescription ("search search");
}

void GUI_SearchBox::ClearButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& icon = AppIcons::get().cancelIcon;
    auto colour = GuiPalette::primaryText;
    if (highlighted || down)
        colour = colour.brighter (0.2f);
    g.setColour (colour);
    // The last argument keeps the icon's proportions, so it is not stretched if the button is not
    // square.
    g.fillPath (icon, icon.getTransformToScaleToFit (getLocalBounds().toFloat(), true));
}

GUI_SearchBox::GUI_SearchBox()
{
    setTitle ("search");
    setDescription ("search");

    editor.setName ("search");
    editor.setDescription ("search");
    editor.setJustification (juce::Justification::centredLeft);
    // Background and outlines are transparent so that the rounded panel from paint() shows
    // through, with or without focus.
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, GuiPalette::primaryText);
    editor.setTextToShowWhenEmpty ("search all expansions", GuiPalette::subtleButtonText.withAlpha (0.5f));
    editor.addListener (this);
    addAndMakeVisible (editor);

    addChildComponent (clearButton);
    // Passing true sends a change notification, so clearing takes the same route as typing: the
    // button hides and the owner receives the empty text.
    clearButton.onClick = [this]
    { editor.setText ({}, true); };
}

GUI_SearchBox::~GUI_SearchBox()
{
    editor.removeListener (this);
}

void GUI_SearchBox::resized()
{
    editor.setBounds (editorX, editorY, editorWidth, editorHeight);
    // The button follows the right edge while the editor keeps its fixed place. At width 600 it
    // spans x 560 to 580.
    clearButton.setBounds (getWidth() - clearButtonInset - clearButtonSize, clearButtonTop, clearButtonSize, clearButtonSize);
}

void GUI_SearchBox::paint (juce::Graphics& g)
{
    g.setColour (GuiPalette::subtleButtonBackground);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize);
    const auto& icon = AppIcons::get().searchIcon;
    g.setColour (GuiPalette::primaryText);
    g.fillPath (icon, icon.getTransformToScaleToFit (searchIconArea, true));
}

void GUI_SearchBox::textEditorTextChanged (juce::TextEditor&)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto text = editor.getText();
    // The button is updated before the owner is told, and the callback may be unset.
    clearButton.setVisible (text.isNotEmpty());
    if (onTextChanged)
        onTextChanged (text);
}
