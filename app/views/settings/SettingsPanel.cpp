/*
 * Computes the shared page frame from the current sizes and keeps no state. Sizes are clamped at
 * 0, so a page without a size yet gives empty areas, not negative ones.
 */
#include "SettingsPanel.h"

#include "views/common/LookAndFeelFonts.h"
#include "views/style/GuiPalette.h"

namespace SettingsPanel
{
void paint (juce::Graphics& g, juce::Component& page, const juce::String& title)
{
    g.setColour (GuiPalette::settingsPanelBackground);
    g.fillRoundedRectangle (page.getLocalBounds().toFloat(), cornerSize);

    g.setColour (GuiPalette::primaryText);
    g.setFont (fontFor (page, titleFontWeight, titleFontHeight));
    const juce::Rectangle<int> area (margin,
                                     titleTop,
                                     juce::jmax (page.getWidth() - 2 * margin, 0),
                                     juce::jmin (juce::jmax (page.getHeight() - 2 * margin, 0), titleHeight));
    g.drawText (title, area, juce::Justification::centredLeft, true);
}

int rowSpace (int pageHeight)
{
    return juce::jmax (pageHeight - (2 * margin + titleHeight), 0);
}

int rowWidth (int pageWidth)
{
    return juce::jmax (pageWidth - 2 * margin, 0);
}

void layoutFolderRow (juce::Component& row, juce::Label& title, juce::Label& folder, juce::Button& move, juce::Button& reset)
{
    auto area = row.getLocalBounds();
    title.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), labelHeight)));
    folder.setBounds (area.removeFromBottom (juce::jmin (area.getHeight(), labelHeight)));

    // The buttons are centred on the strip between the two labels and may be taller than it. In a
    // row 35 high the strip is 1 high at y 17, so they start at 17 - 13 = 4 and end at 30. The
    // offset of 102 leaves 15 between the two buttons of 87.
    const auto y = area.getCentreY() - buttonHeight / 2;
    move.setBounds (row.getWidth() - buttonWidth, y, buttonWidth, buttonHeight);
    reset.setBounds (move.getX() - defaultButtonOffset, y, buttonWidth, buttonHeight);
}
} // namespace SettingsPanel
