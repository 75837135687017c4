#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the titled settings pages share: the rounded panel with its title, and the row
    frame inside it (30 pixels in from every side, below a title band of 24). */
namespace SettingsPanel
{
static constexpr float cornerSize = 8.0f;
static constexpr int margin = 30;
static constexpr int titleTop = 15;
static constexpr int titleHeight = 24;
static constexpr int firstRowY = margin + titleHeight; // 54
static constexpr int titleFontWeight = 400;
static constexpr float titleFontHeight = 24.0f;

/** Fills the page's bounds as the panel and draws its title. */
void paint (juce::Graphics& g, juce::Component& page, const juce::String& title);

/** The height left for rows below the title band: max(h - 84, 0). */
int rowSpace (int pageHeight);

/** The row width: max(w - 60, 0). */
int rowWidth (int pageWidth);

/** Lays out a folder row (title label, folder label, "Move" and "Default" buttons) in
    the row's local bounds. */
void layoutFolderRow (juce::Component& row, juce::Label& title, juce::Label& folder, juce::Button& move, juce::Button& reset);

static constexpr int labelHeight = 17;
static constexpr int buttonWidth = 87;
static constexpr int buttonHeight = 26;
static constexpr int defaultButtonOffset = 102;
} // namespace SettingsPanel
