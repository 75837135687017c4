/*
 * Paints a title-bar button as an optional hover fill with a centred shape on top, choosing the
 * shape by toggle state and dimming both layers while pressed or disabled.
 */
#include "OS_DocumentWindowButton.h"

#include "GuiPalette.h"

OS_DocumentWindowButton::OS_DocumentWindowButton (const juce::String& name, juce::Colour colourIn, const juce::Path& normal, const juce::Path& toggled)
    : juce::Button (name), colour (colourIn), normalShape (normal), toggledShape (toggled)
{
}

void OS_DocumentWindowButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const float alpha = (isEnabled() && ! isButtonDown) ? 1.0f : 0.6f;

    if (isMouseOver)
    {
        g.setColour (colour.withMultipliedAlpha (alpha));
        g.fillRect (getLocalBounds());
    }

    const auto b = getLocalBounds().toFloat();
    const float h = b.getHeight();
    const float side = shapeProportion * h;
    const auto square = juce::Rectangle<float> (side, side).withCentre (b.getCentre());

    auto shape = getToggleState() ? toggledShape : normalShape;
    if (shape.isEmpty())
        return;
    // Transforms the local copy, so the stored shape stays intact between paints. Proportions are
    // kept: a 30-pixel-high button fits it into a 10.2-pixel square.
    shape.applyTransform (shape.getTransformToScaleToFit (square, true));

    g.setColour (GuiPalette::windowButtonShape.withMultipliedAlpha (alpha));
    g.fillPath (shape);
}
