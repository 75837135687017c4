/*
 * Draws a busy panel: a fill rounded at the bottom, a centred line of text and an arc in a child
 * component. Each timer tick asks just the spinner to repaint, and its paint works out the arc
 * from the clock, so no animation state is kept between frames.
 */
#include "Cover.h"

#include "Drawing.h"
#include "LookAndFeel.h"
#include "Spinner.h"

namespace Tazu
{

Cover::Cover()
{
    addAndMakeVisible (spinner);
}

Cover::~Cover()
{
    stopTimer();
}

void Cover::paint (juce::Graphics& g)
{
    g.setColour (backgroundColour);
    g.fillPath (roundedRectangle (getLocalBounds().toFloat(), cornerSize, bottomLeftCorner | bottomRightCorner));

    if (text.isEmpty())
        return;

    auto* laf = dynamic_cast<LookAndFeel*> (&getLookAndFeel());
    const auto font = laf != nullptr ? laf->getFont (24.0f) : juce::Font (24.0f);
    g.setColour (textColour);
    g.setFont (font);
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (font, text, 80.0f, (float) getHeight() - 80.0f, (float) (getWidth() - 160), juce::Justification::horizontallyCentred);
    glyphs.draw (g);
}

void Cover::resized()
{
    // The spinner is the largest square inside margins of 120 at the sides, 80 above and 160
    // below, centred there. At 640 x 480, a is 400 and c is 240, so s is 240 and the square sits
    // at (200, 80).
    const int a = juce::jmax (getWidth() - 240, 0);
    const int c = juce::jmax (getHeight() - 240, 0);
    const int s = juce::jmin (a, c);
    spinner.setBounds (120 + a / 2 - s / 2, 80 + c / 2 - s / 2, s, s);
}

void Cover::timerCallback()
{
    spinner.repaint();
}

void Cover::Spinner::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const juce::Rectangle<float> inner (b.getX() + 15.0f, b.getY() + 15.0f, juce::jmax (0.0f, b.getWidth() - 30.0f), juce::jmax (0.0f, b.getHeight() - 30.0f));
    if (inner.isEmpty())
        return;

    const auto arc = SpinnerArc::atTime (juce::Time::getMillisecondCounter());
    g.setColour (cover.textColour);
    g.strokePath (arc.toPath (inner),
                  juce::PathStrokeType (15.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace Tazu
