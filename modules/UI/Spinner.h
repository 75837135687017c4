#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace Tazu
{

/** The motion shared by the spinners: phase a = (ms / 10) mod 360 degrees; the arc runs
    from start to end degrees clockwise from twelve o'clock and is rotated about its
    centre by a x pi / 160 radians. */
struct SpinnerArc
{
    float phase = 0.0f;
    float startDegrees = 0.0f;
    float endDegrees = 0.0f;
    float rotationRadians = 0.0f;

    static SpinnerArc atPhase (float phaseDegrees);
    static SpinnerArc atTime (juce::uint32 milliseconds);

    /** The arc on the ellipse inscribed in area, rotated about the area's centre. */
    juce::Path toPath (juce::Rectangle<float> area) const;
};

/** A stand-alone activity indicator: a sweeping bar when at least twice as wide as high,
    else an arc on a ring. Animates at 60 Hz exactly while it and every parent are visible
    (a spinner left visible on a hidden screen wakes nothing). Message thread. */
class Spinner : public juce::Component,
                private juce::Timer,
                private juce::ComponentListener
{
public:
    enum ColourIds
    {
        foregroundColourId = 0x3005400,
        backgroundColourId = 0x3005401
    };

    Spinner();
    ~Spinner() override;

    /** Line thickness and inset. */
    float thickness = 10.0f;

    bool isAnimating() const { return isTimerRunning(); }

    /** Track and progress as drawn at a phase of the motion. */
    void getShapes (float phaseDegrees, juce::Path& track, juce::Path& progress) const;

    void paint (juce::Graphics&) override;
    void visibilityChanged() override;

private:
    void timerCallback() override;
    void updateAnimation();
    /** Listens to the visibility of every parent (again after each change of parents). */
    void watchParents();
    void parentHierarchyChanged() override;
    void componentVisibilityChanged (juce::Component&) override;

    std::vector<juce::Component::SafePointer<juce::Component>> watchedParents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Spinner)
};

} // namespace Tazu
