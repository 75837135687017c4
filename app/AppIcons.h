#pragma once

#include <juce_graphics/juce_graphics.h>

/** The application's nine vector icons, built once on first use. Each is a filled
    shape (outlines already stroked) that a view fits into a rectangle, keeping its
    proportions, and fills in a colour of its choosing. Message thread. */
struct AppIcons
{
    juce::Path queueIcon, logoMark, wordmark, menuIcon, searchIcon, settingsIcon, downloadIcon, cancelIcon, checkIcon;

    static const AppIcons& get();

    /** Fits the path into the area (proportions kept, centred) and fills it. */
    static void draw (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> area);

private:
    AppIcons();
};
