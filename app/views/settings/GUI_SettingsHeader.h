#pragma once

#include "views/common/GUI_HeaderText.h"

/** The settings view's title "Settings". Message thread only. */
class GUI_SettingsHeader : public juce::Component
{
public:
    static constexpr int headerHeight = 74;

    GUI_SettingsHeader();

    void resized() override;

    GUI_HeaderText label { "Settings", "Settings" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_SettingsHeader)
};
