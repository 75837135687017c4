/*
 * Shows and blinks a text caret for its owner. setCaretPosition() places it and starts or stops
 * the timer by the owner's focus; each tick then goes through Blink to blinkStep(). Without an
 * owner the caret counts as focused.
 */
#include "FocusedCaret.h"

namespace Tazu
{

FocusedCaret::FocusedCaret (juce::Component* keyFocusOwner) : juce::CaretComponent (keyFocusOwner), owner (keyFocusOwner) {}

FocusedCaret::~FocusedCaret() { blink.stopTimer(); }

bool FocusedCaret::ownerHasFocus() const
{
    return owner == nullptr || owner->hasKeyboardFocus (false);
}

bool FocusedCaret::shouldShow() const
{
    return ownerHasFocus() && (owner == nullptr || ! owner->isCurrentlyBlockedByAnotherModalComponent());
}

void FocusedCaret::setCaretPosition (const juce::Rectangle<int>& characterArea)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // A focused editor blocked by a modal keeps its timer, so the caret shows again after it.
    if (ownerHasFocus())
        blink.startTimer (blinkIntervalMs);
    else
        blink.stopTimer();
    setVisible (shouldShow());
    setBounds (characterArea.withWidth (2));
}

void FocusedCaret::blinkStep()
{
    if (! ownerHasFocus())
    {
        blink.stopTimer();
        setVisible (false);
        return;
    }
    // Toggles while the caret may show; behind a modal it stays hidden although the timer runs on.
    setVisible (shouldShow() && ! isVisible());
}

} // namespace Tazu
