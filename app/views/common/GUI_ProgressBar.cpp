/*
 * Paints the bar in two parts inside a rounded clip, the track first and the fill after it. With
 * progress 0.25 and a width of 200, the track covers x 50 to 200 and the fill 0 to 50.
 */
#include "GUI_ProgressBar.h"

#include "views/style/GuiPalette.h"

GUI_ProgressBar::GUI_ProgressBar() : trackColour (GuiPalette::barTrack)
{
}

void GUI_ProgressBar::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const auto p = (float) progress;

    juce::Graphics::ScopedSaveState state (g);
    juce::Path outline;
    outline.addRoundedRectangle (x, y, w, h, h / 2.0f, h / 2.0f);
    g.reduceClipRegion (outline);

    g.setColour (trackColour);
    g.fillRect (x + p * w, y, juce::jmax (w - p * w, 0.0f), h);

    g.setColour (GuiPalette::barFill);
    g.fillRoundedRectangle (x, y, juce::jmax (p * w, 0.0f), h, h / 2.0f);
}
