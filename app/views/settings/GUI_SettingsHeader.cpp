/*
 * Stretches the title label over the whole page at its fixed height.
 */
#include "GUI_SettingsHeader.h"

GUI_SettingsHeader::GUI_SettingsHeader()
{
    addAndMakeVisible (label);
    setSize (0, headerHeight);
}

void GUI_SettingsHeader::resized()
{
    label.setBounds (getLocalBounds());
}
