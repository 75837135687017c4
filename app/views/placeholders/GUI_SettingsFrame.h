/*
 * Takes the settings frame's place with a titled, empty component that records the families it is
 * given.
 */
#pragma once

#include "products/ProductManager.h"

#include <JsonFile.h>

#include <juce_gui_basics/juce_gui_basics.h>

class Controller;

/** Stand-in until the settings frame lands. */
class GUI_SettingsFrame : public juce::Component
{
public:
    GUI_SettingsFrame (Tazu::JsonFile&, Controller&, ProductManager&)
    {
        setTitle ("settings");
        setDescription ("settings");
    }

    /* Appends, so repeated calls add up and duplicates stay, in call order. */
    void setDefaultFolders (const juce::StringArray& families) { defaultedFamilies.addArray (families); }
    void updateContent() {}

    juce::StringArray defaultedFamilies;
};
