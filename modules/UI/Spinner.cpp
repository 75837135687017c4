/*
 * The motion is a pure function of the millisecond clock: the timer only asks for repaints, and
 * paint() turns the current time into a phase and the phase into a track and a progress path.
 * Spinners therefore stay in step and a late tick skips ahead instead of slowing the motion.
 * Whether the timer runs is decided again at each visibility change of the spinner or a parent,
 * and the list of watched parents is rebuilt whenever the hierarchy changes.
 */
#include "Spinner.h"

namespace Tazu
{

// The three pieces join without a jump: at 90 both neighbours give 90 to 112.5, at 180 both give
// 180 to 517.5. Towards 360 the arc nears 675 to 697.5 with a rotation of 405 degrees, which is
// 1080 to 1102.5, the same place as 0 to 22.5 at phase 0, so the loop closes smoothly.
SpinnerArc SpinnerArc::atPhase (float a)
{
    SpinnerArc arc;
    arc.phase = a;
    const float f = a / 360.0f;

    if (f < 0.25f)
    {
        arc.startDegrees = a;
        arc.endDegrees = a + 22.5f;
    }
    else if (f < 0.5f)
    {
        arc.startDegrees = a;
        arc.endDegrees = a + 22.5f + (3.5f * a - 315.0f);
    }
    else
    {
        arc.startDegrees = 2.75f * a - 315.0f;
        arc.endDegrees = a + 337.5f;
    }

    arc.rotationRadians = a * juce::MathConstants<float>::pi / 160.0f;
    return arc;
}

SpinnerArc SpinnerArc::atTime (juce::uint32 milliseconds)
{
    // One degree per 10 ms, so a cycle lasts 3.6 s: 5000 ms gives 500 mod 360 = 140.
    return atPhase ((float) ((milliseconds / 10) % 360));
}

juce::Path SpinnerArc::toPath (juce::Rectangle<float> area) const
{
    juce::Path p;
    const auto centre = area.getCentre();
    p.addCentredArc (centre.x, centre.y, area.getWidth() / 2.0f, area.getHeight() / 2.0f, 0.0f, juce::degreesToRadians (startDegrees), juce::degreesToRadians (endDegrees), true);
    p.applyTransform (juce::AffineTransform::rotation (rotationRadians, centre.x, centre.y));
    return p;
}

Spinner::Spinner()
{
    setColour (foregroundColourId, juce::Colour (0xffff8040));
    setColour (backgroundColourId, juce::Colour (0xdd000000));
}

Spinner::~Spinner()
{
    stopTimer();
    // A parent deleted earlier has left a null SafePointer; the living ones must drop this
    // listener before it is gone.
    for (auto& parent : watchedParents)
        if (parent != nullptr)
            parent->removeComponentListener (this);
}

void Spinner::getShapes (float phaseDegrees, juce::Path& track, juce::Path& progress) const
{
    const auto b = getLocalBounds().toFloat();
    // The inset of half the line width keeps the stroke inside the bounds.
    const auto half = thickness / 2.0f;
    const juce::Rectangle<float> inner (b.getX() + half, b.getY() + half, juce::jmax (0.0f, b.getWidth() - thickness), juce::jmax (0.0f, b.getHeight() - thickness));
    track.clear();
    progress.clear();

    // The ratio is taken after the inset: 60 x 35 at thickness 10 leaves 50 x 25 and becomes a
    // bar. A height of 0 is handled apart to avoid dividing by it.
    if (inner.getHeight() > 0.0f ? inner.getWidth() / inner.getHeight() >= 2.0f : inner.getWidth() > 0.0f)
    {
        const float y = inner.getCentreY();
        track.startNewSubPath (inner.getX(), y);
        track.lineTo (inner.getRight(), y);
        progress.startNewSubPath (inner.getX(), y);
        progress.lineTo (inner.getX() + phaseDegrees / 360.0f * inner.getWidth(), y);
    }
    else
    {
        track.addEllipse (inner);
        progress = SpinnerArc::atPhase (phaseDegrees).toPath (inner);
    }
}

void Spinner::paint (juce::Graphics& g)
{
    juce::Path track, progress;
    getShapes (SpinnerArc::atTime (juce::Time::getMillisecondCounter()).phase, track, progress);

    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (findColour (backgroundColourId));
    g.strokePath (track, stroke);
    g.setColour (findColour (foregroundColourId));
    g.strokePath (progress, stroke);
}

void Spinner::visibilityChanged() { updateAnimation(); }

void Spinner::parentHierarchyChanged()
{
    watchParents();
    updateAnimation();
}

void Spinner::componentVisibilityChanged (juce::Component&) { updateAnimation(); }

void Spinner::watchParents()
{
    for (auto& parent : watchedParents)
        if (parent != nullptr)
            parent->removeComponentListener (this);
    watchedParents.clear();
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        parent->addComponentListener (this);
        watchedParents.emplace_back (parent);
    }
}

void Spinner::updateAnimation()
{
    bool shown = true;
    // Only visibility flags count, so a visible spinner without a window also animates.
    for (const juce::Component* c = this; c != nullptr && shown; c = c->getParentComponent())
        shown = c->isVisible();
    if (! shown)
        stopTimer();
    else if (! isTimerRunning())
        startTimerHz (60);
}

void Spinner::timerCallback()
{
    repaint();
}

} // namespace Tazu
