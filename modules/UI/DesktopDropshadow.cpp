/*
 * Paints a blurred black rectangle in a component right behind its target, either as a sibling or
 * as a desktop window. The constructor registers as the target's listener, and from then on the
 * callbacks copy bounds, order and visibility. The target's deletion ends the shadow too.
 */
#include "DesktopDropshadow.h"

#include "LookAndFeel.h"
#include "effects/ImageEffects.h"

namespace Tazu
{

DesktopDropshadow* DesktopDropshadow::attachTo (juce::Component& target)
{
    return new DesktopDropshadow (target);
}

DesktopDropshadow::DesktopDropshadow (juce::Component& t) : target (t)
{
    setLookAndFeel (&target.getLookAndFeel());
    setInterceptsMouseClicks (false, false);

    if (auto* parent = target.getParentComponent())
    {
        parent->addAndMakeVisible (this);
    }
    else
    {
        addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                      | juce::ComponentPeer::windowIgnoresKeyPresses);
        setVisible (true);
        const auto scale = target.getDesktopScaleFactor();
        setTransform (juce::AffineTransform::scale (scale));
    }

    target.addComponentListener (this);
    // Needs the parent or desktop window from above, because toBehind() orders only siblings or
    // two desktop windows.
    follow();
    setVisible (target.isVisible());
}

DesktopDropshadow::~DesktopDropshadow()
{
    target.removeComponentListener (this);
    setLookAndFeel (nullptr);
}

void DesktopDropshadow::follow()
{
    setBounds (target.getBounds().expanded (11));
    toBehind (&target);
}

void DesktopDropshadow::componentMovedOrResized (juce::Component&, bool, bool)
{
    setBounds (target.getBounds().expanded (11));
}

void DesktopDropshadow::componentBroughtToFront (juce::Component&)
{
    toBehind (&target);
}

void DesktopDropshadow::componentVisibilityChanged (juce::Component&)
{
    setVisible (target.isVisible());
}

void DesktopDropshadow::componentBeingDeleted (juce::Component&)
{
    // The target still exists during this callback, so the destructor can use the reference; its
    // second removal of the listener finds nothing to remove.
    target.removeComponentListener (this);
    delete this;
}

void DesktopDropshadow::paint (juce::Graphics& g)
{
    if (dynamic_cast<LookAndFeel*> (&getLookAndFeel()) == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    juce::Image image (juce::Image::ARGB, getWidth(), getHeight(), true);
    {
        juce::Graphics ig (image);
        ig.setColour (juce::Colours::black.withAlpha (0.5f));
        // The inset of 10 leaves room for the blur. A 100 x 50 target gives a 122 x 72 image with
        // a 102 x 52 rectangle, 1 beyond the target on each side.
        ig.fillRoundedRectangle (10.0f, 10.0f, (float) getWidth() - 20.0f, (float) getHeight() - 20.0f, 4.0f);
    }
    stackBlur (image, 10);
    g.drawImageAt (image, 0, 0);
}

} // namespace Tazu
