/*
 * Fills a fixed 548-pixel square with a radial glow whose radius is the component's height; pixels
 * farther from the corner keep the end colour.
 */
#include "GUI_Background.h"

#include "GuiPalette.h"

GUI_Background::GUI_Background()
{
    setOpaque (true);
    setBufferedToImage (true);
    setBounds (168, 0, 548, 548);
}

void GUI_Background::paint (juce::Graphics& g)
{
    g.fillAll (GuiPalette::contentBackground);

    const auto b = getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient (GuiPalette::backgroundGlow, b.getX(), b.getY(), GuiPalette::contentBackground, b.getX(), b.getY() + b.getHeight(), true));
    g.fillRect (b);
}
