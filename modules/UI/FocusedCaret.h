#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tazu
{

/** The text caret of the toolkit's look and feel: drawn and blinking as JUCE's, but its
    blink timer runs only while its editor has the keyboard focus, so an unfocused or hidden
    editor wakes nothing. The editor places the caret again when it gains or loses the
    focus, which starts or stops the timer. Message thread only. */
class FocusedCaret : public juce::CaretComponent
{
public:
    static constexpr int blinkIntervalMs = 380;

    explicit FocusedCaret (juce::Component* keyFocusOwner);
    ~FocusedCaret() override;

    void setCaretPosition (const juce::Rectangle<int>& characterArea) override;

    /** Whether the blink timer runs. */
    bool isBlinking() const { return blink.isTimerRunning(); }

private:
    struct Blink : juce::Timer
    {
        explicit Blink (FocusedCaret& c) : caret (c) {}
        void timerCallback() override { caret.blinkStep(); }
        FocusedCaret& caret;
    };

    bool ownerHasFocus() const;
    bool shouldShow() const;
    void blinkStep();

    juce::Component* const owner;
    Blink blink { *this };

    JUCE_DECLARE_NON_COPYABLE (FocusedCaret)
};

} // namespace Tazu
