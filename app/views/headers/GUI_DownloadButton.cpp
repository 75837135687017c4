/*
 * Paints the button in layers (background, progress fill, text, icon) from its enabled state, the
 * mouse state and the public fields, so a changed progress, icon or iconColour shows only after a
 * repaint.
 */
#include "views/headers/GUI_DownloadButton.h"

#include "AppIcons.h"
#include "views/common/LookAndFeelFonts.h"
#include "views/style/GuiPalette.h"

namespace
{
juce::Colour darkened (juce::Colour c)
{
    return c.withMultipliedBrightness (0.375f);
}
} // namespace

GUI_DownloadButton::GUI_DownloadButton (const juce::String& name) : juce::TextButton (name)
{
    icon = AppIcons::get().downloadIcon;
}

void GUI_DownloadButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    const bool enabled = isEnabled();

    // Hover or press thins the background from alpha 0.5 to 0.2; a disabled button ignores the
    // mouse and keeps 0.5.
    auto background = GuiPalette::navButtonBackground.withAlpha ((enabled && (highlighted || down)) ? 0.2f : 0.5f);
    if (! enabled)
        background = darkened (background);
    g.setColour (background);
    g.fillRoundedRectangle (bounds, cornerSize);

    auto textColour = GuiPalette::primaryText;
    // Both ends are excluded, so neither 0 nor a finished 1.0 tints the button or its text.
    if (progress > 0.0 && progress < 1.0)
    {
        g.setColour (GuiPalette::headerProgress.withAlpha (0.1f));
        g.fillRoundedRectangle (bounds, cornerSize);
        {
            juce::Graphics::ScopedSaveState state (g);
            // Clipping the full rounded shape keeps its left corners: at width 200 and progress
            // 0.25, the left 50 pixels are filled.
            g.reduceClipRegion (0, 0, (int) (getWidth() * progress), getHeight());
            g.setColour (GuiPalette::headerProgress.withAlpha (0.3f));
            g.fillRoundedRectangle (bounds, cornerSize);
        }
        textColour = GuiPalette::headerProgress;
    }
    if (! enabled)
        textColour = darkened (textColour);

    const auto h = (float) getHeight();
    g.setColour (textColour);
    g.setFont (fontFor (*this, fontWeight, fontHeight));
    g.drawText (getButtonText(), juce::Rectangle<float> (10.0f, h / 2 - 10.0f, (float) getWidth() - 40.0f, 20.0f), juce::Justification::centredLeft, false);

    if (! icon.isEmpty())
    {
        g.setColour (iconColour.value_or (textColour));
        const juce::Rectangle<float> area ((float) getWidth() - 30.0f, h / 2 - 10.0f, 20.0f, 20.0f);
        g.fillPath (icon, icon.getTransformToScaleToFit (area, true));
    }
}
