#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tazu
{

/** Draws a ring round whichever component has keyboard focus. It moves itself into the
    focused component's nearest viewport (or its top-level component) and follows the
    component and its ancestors as they move, hide or change enablement. Components
    steer it with the properties "enableFocusHighlighter", "focus", "focusLeft",
    "focusRight", "focusTop" and "focusBottom". Message thread. */
class FocusHighlighter : public juce::Component,
                         private juce::FocusChangeListener,
                         private juce::ComponentListener
{
public:
    enum ColourIds
    {
        ringColourId = 0x2130000,
        innerRingColourId = 0x2130001,
        outerRingColourId = 0x2130002
    };

    FocusHighlighter();
    ~FocusHighlighter() override;

    /** The component the ring follows; null for none. */
    juce::Component* getFocusedComponent() const { return focused.get(); }

    /** The highlighter's bounds in the container for a focused component's bounds there. */
    static juce::Rectangle<int> ringBoundsFor (juce::Rectangle<int> componentBounds, const juce::Component& focused);

    /** Whether a component gets a ring when it is focused in this highlighter's window. */
    bool shouldShowFor (juce::Component* f) const;

    void globalFocusChanged (juce::Component* focusedComponent) override;
    void paint (juce::Graphics&) override;
    void enablementChanged() override;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentEnablementChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void refollow();
    bool isColourDefined (int colourId) const;
    void stopWatching();

    juce::WeakReference<juce::Component> focused;
    juce::Array<juce::WeakReference<juce::Component>> watched;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusHighlighter)
};

} // namespace Tazu
