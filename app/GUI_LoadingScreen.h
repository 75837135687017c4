#pragma once

#include <Spinner.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** Shown while the chosen family has no content view yet: a spinner and "Updating
    product catalog...", or "There are no products in your account." without the
    spinner. Logs the start-up time whenever it becomes hidden. Message thread. */
class GUI_LoadingScreen : public juce::Component
{
public:
    static constexpr int spinnerWidth = 250;
    static constexpr int spinnerHeight = 8;
    static constexpr int spinnerOffsetY = 20;
    static constexpr float spinnerThickness = 4.0f;
    static constexpr juce::uint32 textColour = 0xff94aac2;

    GUI_LoadingScreen();

    /** The account's last catalogue listed no family: the text says so, no spinner. */
    void setNoProducts (bool accountHasNoProducts);
    bool hasNoProducts() const noexcept { return noProducts; }

    /** The text drawn now. */
    juce::String getText() const;

    const Tazu::Spinner& getSpinner() const noexcept { return spinner; }

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    Tazu::Spinner spinner;
    double startTime = 0.0;
    bool noProducts = false;

    JUCE_DECLARE_NON_COPYABLE (GUI_LoadingScreen)
};
