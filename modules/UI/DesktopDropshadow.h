#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tazu
{

/** A soft shadow just behind another component, following its bounds, order and
    visibility; it deletes itself with its target, so it needs no owner. A target on the
    desktop gets a shadow window of its own. Message thread. */
class DesktopDropshadow : public juce::Component, private juce::ComponentListener
{
public:
    /** Attaches a shadow to target; the shadow owns itself. */
    static DesktopDropshadow* attachTo (juce::Component& target);

    explicit DesktopDropshadow (juce::Component& target);
    ~DesktopDropshadow() override;

    juce::Component& getTarget() const { return target; }

    void paint (juce::Graphics&) override;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBroughtToFront (juce::Component&) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void follow();

    juce::Component& target;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DesktopDropshadow)
};

} // namespace Tazu
