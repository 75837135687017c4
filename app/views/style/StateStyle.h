#pragma once

#include <juce_graphics/juce_graphics.h>

#include <unordered_map>

/** How one install status or one running job of a product is shown on its card, and
    which card-menu items it allows. */
struct StateStyle
{
    juce::String label;
    juce::Colour labelColour;
    juce::String action;
    juce::Colour actionColour;
    juce::Colour actionTextColour;
    bool canDownload = false;
    bool canUninstall = false;
    bool canVerify = false;
};

/** Keyed by product::Instance::Status (0 unknown .. 5 incompatible). */
extern const std::unordered_map<int, StateStyle> productStateStyles;

/** Keyed by product::Instance::ProdAction (0 none .. 4 uninstalling); no job enables a menu item. */
extern const std::unordered_map<int, StateStyle> jobStateStyles;

/** The style of a status or job, or the style of 0 when the value is outside the table. */
const StateStyle& styleForStatus (int status);
const StateStyle& styleForJob (int action);
