/*
 * Replaces the label's own painting with one line of text, so the font, colour and justification
 * set on the label do not affect what is painted.
 */
#include "GUI_HeaderText.h"

#include "LookAndFeelFonts.h"
#include "views/style/GuiPalette.h"

GUI_HeaderText::GUI_HeaderText (const juce::String& componentName, const juce::String& labelText)
    : juce::Label (componentName, labelText)
{
}

void GUI_HeaderText::paint (juce::Graphics& g)
{
    g.setColour (GuiPalette::primaryText);
    g.setFont (fontFor (*this, fontWeight, fontHeight));
    g.drawText (getText(), getLocalBounds(), juce::Justification::centredLeft, true);
}
