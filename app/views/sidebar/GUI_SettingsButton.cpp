/*
 * Paints the settings entry by its state: the full background when toggled on, half its alpha
 * while hovered or pressed, and none otherwise. Icon and caption share a band 20 high, centred on
 * the button's height, so they stay in line with each other.
 */
#include "GUI_SettingsButton.h"

#include "AppIcons.h"
#include "GUI_Sidebar.h"
#include "views/common/LookAndFeelFonts.h"
#include "views/style/GuiPalette.h"

GUI_SettingsButton::GUI_SettingsButton (const juce::String& caption) : juce::TextButton (caption)
{
    setButtonText (caption);
    // GUI_Sidebar adds the radio group and sets the final state in its select.
    setClickingTogglesState (true);
}

void GUI_SettingsButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    constexpr float corner = GUI_Sidebar::GUI_SidebarButton::cornerSize;

    if (getToggleState())
    {
        g.setColour (GuiPalette::navButtonBackground);
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);
    }
    else if (highlighted || down)
    {
        g.setColour (GuiPalette::navButtonBackground.withMultipliedAlpha (0.5f));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);
    }

    g.setColour (GuiPalette::navButtonText);
    AppIcons::draw (g, AppIcons::get().settingsIcon, { 10.0f, h / 2.0f - 10.0f, 20.0f, 20.0f });
    g.setFont (fontFor (*this, 500, 14.0f));
    g.drawText (getButtonText(), juce::Rectangle<float> (40.0f, h / 2.0f - 10.0f, w - 40.0f, 20.0f), juce::Justification::centredLeft, false);
}
