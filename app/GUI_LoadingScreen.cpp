/*
 * Draws a centred text with a spinner below it, both governed by the noProducts flag:
 * setNoProducts switches the spinner and repaints, and paint fetches the matching text through
 * getText.
 */
#include "GUI_LoadingScreen.h"

#include <Logging.h>
#include <LookAndFeel.h>

GUI_LoadingScreen::GUI_LoadingScreen()
{
    spinner.thickness = spinnerThickness;
    spinner.setColour (Tazu::Spinner::foregroundColourId, juce::Colour (textColour));
    addAndMakeVisible (spinner);
    startTime = juce::Time::getMillisecondCounterHiRes();
}

void GUI_LoadingScreen::setNoProducts (bool accountHasNoProducts)
{
    noProducts = accountHasNoProducts;
    spinner.setVisible (! noProducts);
    repaint();
}

juce::String GUI_LoadingScreen::getText() const
{
    return noProducts ? "There are no products in your account." : "Updating product catalog...";
}

// startTime is set once, in the constructor, so a second hiding logs the time since construction
// and not since the screen was last shown.
void GUI_LoadingScreen::visibilityChanged()
{
    if (! isVisible())
        Tazu::Logging::logMessage (juce::String::formatted ("Start up time: %.1fms", juce::Time::getMillisecondCounterHiRes() - startTime),
                                   Tazu::LogLevel::INFO);
}

void GUI_LoadingScreen::paint (juce::Graphics& g)
{
    if (auto* lf = dynamic_cast<Tazu::LookAndFeel*> (&getLookAndFeel()))
        g.setFont (lf->getFont (500, 14.0f));
    else
        g.setFont (14.0f);
    g.setColour (juce::Colour (textColour));
    g.drawText (getText(), getLocalBounds(), juce::Justification::centred, true);
}

void GUI_LoadingScreen::resized()
{
    // Centred, then moved below the text: in an area of 400 by 300 the spinner lies at x = 75 and
    // y = 146 + 20 = 166.
    spinner.setBounds ((getWidth() - spinnerWidth) / 2, (getHeight() - spinnerHeight) / 2 + spinnerOffsetY, spinnerWidth, spinnerHeight);
}
