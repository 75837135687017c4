/*
 * Draws the download queue's state straight from the formatter, keeping no copy except the bar's
 * progress. The formatter reports a change through the subscription; formatterChanged then passes
 * the progress on and asks for a repaint, in which paintButton reads the texts and the queue size
 * anew. The badge is measured in the font it is drawn in, so its size fits the count.
 */
#include "GUI_QueueButton.h"

#include "AppIcons.h"
#include "views/common/LookAndFeelFonts.h"
#include "views/progress/ProgressFormatter.h"
#include "views/style/GuiPalette.h"

GUI_QueueButton::GUI_QueueButton (ProgressFormatter& formatterIn, const juce::String& caption)
    : juce::TextButton (caption), formatter (formatterIn)
{
    setButtonText (caption);
    setClickingTogglesState (true);

    progressBar.trackColour = GuiPalette::queueBarTrack;
    progressBar.progress = 0.0;
    // Clicks on the bar reach the button beneath it.
    progressBar.setInterceptsMouseClicks (false, false);
    progressBar.setBounds (12, 40, 125, 2);
    addAndMakeVisible (progressBar);

    subscription = formatter.subscribe (this, [this]
                                        { formatterChanged(); });
}

GUI_QueueButton::~GUI_QueueButton() = default;

void GUI_QueueButton::formatterChanged()
{
    progressBar.progress = formatter.progress;
    progressBar.repaint();
    repaint();
}

juce::Colour GUI_QueueButton::backgroundFor (bool highlighted, bool down) const
{
    // The toggled state is tested first, so hovering does not change the look of a selected
    // button.
    if (getToggleState())
        return GuiPalette::navButtonBackground;
    return (highlighted || down) ? GuiPalette::navButtonBackground.withMultipliedAlpha (0.5f) : GuiPalette::queueButtonBackground;
}

juce::Rectangle<float> GUI_QueueButton::badgeBounds (const juce::String& countText)
{
    // The right edge stays 12 from the button's edge while the badge grows to the left. A count 8
    // wide gives 18, raised to 20, and a badge of 16 by 16; a count 20 wide gives 30 and a badge
    // 26 wide.
    const float tw = fontFor (*this, fontWeight, fontHeight).getStringWidthFloat (countText) + 10.0f;
    const float bw = juce::jmax (tw, (float) badgeMinimumWidth);
    return { (float) getWidth() - bw - 8.0f, (float) badgeTop, bw - 4.0f, (float) badgeHeight };
}

void GUI_QueueButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto background = backgroundFor (highlighted, down);

    g.setColour (background);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, cornerSize);

    const auto font = fontFor (*this, fontWeight, fontHeight);
    g.setColour (GuiPalette::navButtonText);
    g.setFont (font);
    AppIcons::draw (g, AppIcons::get().queueIcon, { 10.0f, 10.0f, 20.0f, 20.0f });
    g.drawText (getButtonText(), juce::Rectangle<float> (40.0f, 10.0f, w - 40.0f, 20.0f), juce::Justification::centredLeft, false);
    g.drawText (formatter.downloadedText, juce::Rectangle<float> (10.0f, 43.0f, w - 20.0f, 20.0f), juce::Justification::centredLeft, false);
    g.drawText (formatter.percentText, juce::Rectangle<float> (10.0f, 43.0f, w - 20.0f, 20.0f), juce::Justification::centredRight, false);

    const juce::String count (formatter.lastQueueSize);
    const float tw = font.getStringWidthFloat (count) + 10.0f;
    const auto badge = badgeBounds (count);
    // This is the limit badgeBounds uses: up to it the badge is square and the ellipse a circle,
    // while a wider one would become an oval.
    if (tw > (float) badgeMinimumWidth)
        g.fillRoundedRectangle (badge, badgeCornerSize);
    else
        g.fillEllipse (badge);

    // The count takes the button's background colour, to stand out from the badge, which is filled
    // in the text colour.
    g.setColour (background);
    g.drawText (count, badge, juce::Justification::centred, false);
}
