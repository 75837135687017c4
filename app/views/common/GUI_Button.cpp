/*
 * Paints a rounded background and, on top of it, either the icon or the centred button text.
 */
#include "GUI_Button.h"

#include "LookAndFeelFonts.h"
#include "views/style/GuiPalette.h"

GUI_Button::GUI_Button (const juce::String& name)
    : juce::Button (name),
      backgroundColour (GuiPalette::subtleButtonBackground),
      foregroundColour (GuiPalette::subtleButtonText)
{
}

void GUI_Button::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto b = getLocalBounds().toFloat();

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (b, cornerSize);
    // A second coat of the same colour marks hover and press, so the change shows only while
    // backgroundColour is translucent.
    if (isMouseOver || isButtonDown)
        g.fillRoundedRectangle (b, cornerSize);

    g.setColour (foregroundColour);

    if (! icon.isEmpty())
    {
        // The icon scales with its proportions kept into a centred square: a 60 by 16 button gives
        // s = 16 and a square at x 22.
        const float s = juce::jmin (maxIconSize, b.getWidth(), b.getHeight());
        const juce::Rectangle<float> square ((b.getWidth() - s) / 2.0f, (b.getHeight() - s) / 2.0f, s, s);
        g.fillPath (icon, icon.getTransformToScaleToFit (square, true));
        return;
    }

    g.setFont (fontFor (*this, fontWeight, fontHeight));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, false);
}
