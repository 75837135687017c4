#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tazu
{
/** The tooltip window, driven by the mouse events of the windows it watches instead of a
    timer. JUCE's tooltip window ticks every 123 ms for as long as it exists (a pointer query
    to the display each tick) and registers a global mouse listener, which makes the desktop
    poll the pointer every 100 ms; a window left alone with the pointer over it woke for
    both. This one behaves as JUCE's does (the tip of the component under the pointer after
    the pointer rested there for the delay, another tip at once while one shows or just
    went, hidden by a click, the wheel, or leaving) but its only timer is the one-shot delay
    after a move. A tip whose text changes while the pointer rests shows at the next move.
    Drawn and placed by the look and feel's tooltip methods. Message thread only. */
class HoverTooltipWindow : public juce::Component, private juce::Timer, private juce::AsyncUpdater
{
public:
    explicit HoverTooltipWindow (juce::Component* parent = nullptr, int delayMs = 700);
    ~HoverTooltipWindow() override;

    /** Watches a window and everything in it for as long as both live. */
    class Watch
    {
    public:
        Watch (HoverTooltipWindow& tooltip, juce::Component& window);
        ~Watch();

    private:
        juce::Component::SafePointer<HoverTooltipWindow> tooltip;
        juce::Component::SafePointer<juce::Component> window;

        JUCE_DECLARE_NON_COPYABLE (Watch)
    };

    /** The tip showing now (empty when none). */
    const juce::String& getTipShowing() const noexcept { return tipShowing; }

    /** True while the delay before a tip runs. */
    bool isWaitingToShow() const { return isTimerRunning(); }

    void hideTip();

    void paint (juce::Graphics&) override;
    float getDesktopScaleFactor() const override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    void pointerAt (juce::Component* component, juce::Point<int> screenPosition);
    void showTip (const juce::String& tip, juce::Point<int> screenPosition);
    juce::String tipFor (juce::Component* component) const;
    bool isWatched (const juce::Component* component) const;
    bool isPointerInAWatchedWindow() const;
    void timerCallback() override;
    void handleAsyncUpdate() override;

    const int delayMs;
    juce::Array<juce::Component::SafePointer<juce::Component>> watched;
    juce::Component::SafePointer<juce::Component> lastComponent;
    juce::String lastTip, tipShowing;
    juce::Point<int> lastPosition, delayStart;
    juce::uint32 lastHideTime = 0;
    bool overShadow = false; // the pointer left for the tip's shadow, still over the window

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverTooltipWindow)
};
} // namespace Tazu
