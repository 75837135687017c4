#pragma once

#include "views/common/GUI_ProgressBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "views/progress/ProgressFormatter.h"

/** The sidebar's download-queue button: caption, queue count badge, downloaded size,
    percentage and a bar of the overall progress, all from the progress formatter.
    Message thread. */
class GUI_QueueButton : public juce::TextButton
{
public:
    static constexpr int fontWeight = 500;
    static constexpr float fontHeight = 14.0f;
    static constexpr float cornerSize = 8.0f;
    static constexpr float badgeCornerSize = 5.0f;
    static constexpr int badgeMinimumWidth = 20;
    static constexpr int badgeHeight = 16;
    static constexpr int badgeTop = 12;

    GUI_QueueButton (ProgressFormatter& formatter, const juce::String& caption);
    ~GUI_QueueButton() override;

    /** The count badge's rectangle for a count text in the button's font. */
    juce::Rectangle<float> badgeBounds (const juce::String& countText);
    /** The background colour for the button's state. */
    juce::Colour backgroundFor (bool highlighted, bool down) const;

    GUI_ProgressBar progressBar;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    void formatterChanged();

    ProgressFormatter& formatter;
    ProgressFormatter::Subscription subscription;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_QueueButton)
};
