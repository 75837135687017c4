#include "views/headers/GUI_SearchBox.h"

#include "AppIcons.h"
#include "views/headers/HeaderColours.h"

GUI_SearchBox::ClearButton::ClearButton()
{
    setName ("clear search");
    setButtonText ("search search");
    setDescription ("search search");
}

void GUI_SearchBox::ClearButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& icon = AppIcons::get().cancelIcon;
    auto colour = HeaderColours::text;
    if (highlighted || down)
        colour = colour.brighter (0.2f);
    g.setColour (colour);
    g.fillPath (icon, icon.getTransformToScaleToFit (getLocalBounds().toFloat(), true));
}

GUI_SearchBox::GUI_SearchBox()
{
    setTitle ("search");
    setDescription ("search");

    editor.setName ("search");
    editor.setDescription ("search");
    editor.setJustification (juce::Justification::centredLeft);
    editor.setColour (juce::TextEditor::backgroundColourId, HeaderColours::transparent);
    editor.setColour (juce::TextEditor::outlineColourId, HeaderColours::transparent);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, HeaderColours::transparent);
    editor.setColour (juce::TextEditor::textColourId, HeaderColours::text);
    editor.setTextToShowWhenEmpty ("search all expansions", HeaderColours::searchHint);
    editor.addListener (this);
    addAndMakeVisible (editor);

    addChildComponent (clearButton);
    clearButton.onClick = [this]
    { editor.setText ({}, true); };
}

GUI_SearchBox::~GUI_SearchBox()
{
    editor.removeListener (this);
}

void GUI_SearchBox::resized()
{
    editor.setBounds (62, 10, 409, 27);
    clearButton.setBounds (getWidth() - 20 - clearButtonSize, 15, clearButtonSize, clearButtonSize);
}

void GUI_SearchBox::paint (juce::Graphics& g)
{
    g.setColour (HeaderColours::panel);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    const auto& icon = AppIcons::get().searchIcon;
    g.setColour (HeaderColours::text);
    g.fillPath (icon, icon.getTransformToScaleToFit ({ 30.0f, 15.5f, 16.0f, 16.0f }, true));
}

void GUI_SearchBox::textEditorTextChanged (juce::TextEditor&)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto text = editor.getText();
    clearButton.setVisible (text.isNotEmpty());
    if (onTextChanged)
        onTextChanged (text);
}
