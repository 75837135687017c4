/*
 * Draws a picture clipped to a circle inside a ring and keeps a second copy with raised contrast
 * for the highlighted state. Loading prepares both images in advance, so painting only picks one
 * and scales it into the circle. Without a valid picture, painting ends after the ring.
 */
#include "GUI_Avatar.h"

#include "AppInfo.h"
#include "views/style/GuiPalette.h"

#include <effects/ImageEffects.h>
#include <effects/WebpImage.h>

GUI_Avatar::GUI_Avatar() : juce::Button ({})
{
    setButtonText ("user menu");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

void GUI_Avatar::loadPicture()
{
    loadPicture (AppInfo::applicationDataFolder().getChildFile (pictureFileName));
}

void GUI_Avatar::loadPicture (const juce::File& file)
{
    picture = file.existsAsFile() ? Tazu::loadImage (file) : juce::Image();
    pictureHighlighted = {};

    if (picture.isValid())
    {
        // Plain assignment of a juce::Image shares its pixels, so raising the contrast without
        // this copy would change the normal picture too.
        pictureHighlighted = picture.createCopy();
        Tazu::applyContrast (pictureHighlighted, highlightContrast);
    }

    repaint();
}

void GUI_Avatar::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    const auto b = getLocalBounds().toFloat();
    const float x = b.getX(), y = b.getY();
    const float w = b.getWidth(), h = b.getHeight();

    g.setColour (GuiPalette::primaryText);
    g.drawEllipse (x + 1.0f, y + 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), ringThickness);

    const auto& shown = isHighlighted ? pictureHighlighted : picture;
    if (! shown.isValid())
        return;

    // The inset counts from the component's edge: a 40 by 40 button gets a circle 30 wide,
    // starting at 5. At a size of 10 or less the circle is empty and nothing more is drawn.
    const juce::Rectangle<float> circle (x + pictureInset, y + pictureInset, juce::jmax (0.0f, w - 2.0f * pictureInset), juce::jmax (0.0f, h - 2.0f * pictureInset));
    if (circle.isEmpty())
        return;

    juce::Graphics::ScopedSaveState state (g);
    juce::Path clip;
    clip.addEllipse (circle);
    g.reduceClipRegion (clip);
    g.drawImage (shown, circle, juce::RectanglePlacement::centred);
}
