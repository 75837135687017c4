#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The plug-in header's install and update button: its text, an icon at the right end
    and, while a download runs, a fill of the download's progress. Message thread. */
class GUI_DownloadButton : public juce::TextButton
{
public:
    static constexpr float cornerSize = 6.0f;
    static constexpr int fontWeight = 500;
    static constexpr float fontHeight = 14.0f;

    explicit GUI_DownloadButton (const juce::String& name = {});

    /** Drawn at the right end; the download icon at construction. */
    juce::Path icon;
    /** The completion last reported for the header's products. */
    double progress = 0.0;
    /** The icon's colour; the text colour when unset. */
    std::optional<juce::Colour> iconColour;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_DownloadButton)
};
