/*
 * Each paint picks an icon and colours from the toggle and hover state, looks the colours up
 * through the component tree and the look and feel, greys them when disabled and fills the
 * background and then the icon. The public fields are read afresh at each paint and have no
 * setters, so changing one needs a repaint() by the caller. Changes of parent or look and feel
 * refresh the keyboard-focus wish, and enablement changes set the component's alpha.
 */
#include "PathButton.h"

#include "Icons.h"
#include "LookAndFeel.h"

namespace Tazu
{

PathButton::PathButton (const juce::String& spec, float margin, bool square)
    : juce::Button ({}), iconSpec (spec), marginProportion (margin), squareIcon (square)
{
    setWantsKeyboardFocus (false);
    repaint();
}

juce::Rectangle<float> PathButton::getIconArea() const
{
    // The margin comes from the height on both axes: 100 x 40 with margin 0.25 and no square gives
    // (10, 10, 80, 20). Margins of half the height or more clamp the size to 0.
    const auto h = (float) getHeight();
    const auto w = squareIcon ? h : (float) getWidth();
    const auto m = marginProportion * h;
    return { m, m, juce::jmax (0.0f, w - 2.0f * m), juce::jmax (0.0f, h - 2.0f * m) };
}

void PathButton::clicked (const juce::ModifierKeys& modifiers)
{
    // Runs before the base class handler, so the callback must leave the button alive.
    if (onClickWithModifiers)
        onClickWithModifiers (modifiers);
    juce::Button::clicked (modifiers);
}

juce::Colour PathButton::colourFor (int colourId) const
{
    // Under a look and feel other than the toolkit's the ids may be undefined: the
    // toolkit's own values then apply.
    for (auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (c->isColourSpecified (colourId))
            return c->findColour (colourId);
    // Asked first because JUCE asserts when a look and feel is asked for an id it does not define.
    if (getLookAndFeel().isColourSpecified (colourId))
        return getLookAndFeel().findColour (colourId);

    const juce::Colour whiteSmoke (0xfff5f5f5);
    switch (colourId)
    {
        case iconColourId:
        case iconOnColourId:
            return whiteSmoke.withAlpha (0.5f);
        case iconOverColourId:
        case iconOnOverColourId:
            return whiteSmoke;
        // The background ids end here, and paintButton() skips a transparent background.
        default:
            return juce::Colours::transparentBlack;
    }
}

juce::Colour PathButton::adjusted (juce::Colour c) const
{
    if (isEnabled())
        return c;
    // Alpha is kept. With the default factors, white smoke (245) becomes a grey of about 92.
    return c.withSaturation (c.getSaturation() * disabledSaturation)
        .withBrightness (c.getBrightness() * disabledBrightness);
}

void PathButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const bool on = getToggleState();
    const auto h = (float) getHeight();
    const auto w = squareIcon ? h : (float) getWidth();

    const auto& spec = (on && toggledIconSpec.isNotEmpty()) ? toggledIconSpec : iconSpec;

    const int backgroundId = on ? (highlighted ? backgroundOnOverColourId : backgroundOnColourId)
                                : (highlighted ? backgroundOverColourId : backgroundColourId);
    const auto background = colourFor (backgroundId);

    if (! background.isTransparent())
    {
        // At height 30, a cornerSize of 1 gives radius 15 (round ends), and -6 gives 6 pixels.
        const float radius = cornerSize < 0.0f ? -cornerSize : cornerSize * h / 2.0f;
        juce::Path p;
        // A corner is rounded only when neither of its two edges is connected to a neighbour, so
        // joined buttons meet flush.
        p.addRoundedRectangle (0.0f, 0.0f, w, h, radius, radius, ! (isConnectedOnLeft() || isConnectedOnTop()), ! (isConnectedOnRight() || isConnectedOnTop()), ! (isConnectedOnLeft() || isConnectedOnBottom()), ! (isConnectedOnRight() || isConnectedOnBottom()));
        g.setColour (adjusted (background));
        g.fillPath (p);
    }

    if (spec.isEmpty())
        return;

    const int iconId = on ? (highlighted ? iconOnOverColourId : iconOnColourId)
                          : (highlighted ? iconOverColourId : iconColourId);
    g.setColour (adjusted (colourFor (iconId)));
    g.fillPath (getIconPath (spec, getIconArea(), placement));
}

void PathButton::updateFocusWish()
{
    if (auto* laf = dynamic_cast<LookAndFeel*> (&getLookAndFeel()))
        setWantsKeyboardFocus (laf->controlsWantKeyboardFocus());
}

void PathButton::parentHierarchyChanged()
{
    juce::Button::parentHierarchyChanged();
    updateFocusWish();
}

void PathButton::lookAndFeelChanged()
{
    juce::Button::lookAndFeelChanged();
    updateFocusWish();
}

void PathButton::enablementChanged()
{
    juce::Button::enablementChanged();
    // This alpha comes on top of adjusted() and replaces whatever alpha a caller had set.
    if (isEnabled())
        setAlpha (1.0f);
    else if (auto* laf = dynamic_cast<LookAndFeel*> (&getLookAndFeel()))
        setAlpha (laf->disabledAlpha);
    else
        setAlpha (0.5f);
}

} // namespace Tazu
