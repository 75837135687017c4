#pragma once

#include <JsonFile.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <unordered_map>

/** "{name}" placeholders of a dialog message and their replacements. */
using DialogSubstitutions = std::unordered_map<juce::String, juce::String>;

/** One request for the application's message dialog, as the dialog helpers build it:
    the labels split at "|" and trimmed, the placeholders filled, and the answer that a
    button press gives. Pure, any thread; answering runs on the caller's thread. */
struct DialogRequest
{
    juce::String title;
    juce::String message;
    juce::StringArray buttons;
    std::function<void (int)> onResult;
    bool skip = false;

    /** Answers as a press of the button at index would: calls onResult when it is set. */
    void answer (int index) const;

    /** The index a skipped question answers with: the last button's (the confirming one). */
    int lastButtonIndex() const noexcept { return buttons.size() - 1; }

    /** The labels of a "|"-separated string, each trimmed; an empty string gives none,
        an empty label between two "|" stays an empty label. */
    static juce::StringArray splitButtons (const juce::String& buttons);

    /** Every "{name}" of the message replaced by its value (case-sensitive); names
        without a value stay as written. */
    static juce::String substitute (const juce::String& message, const DialogSubstitutions& substitutions);

    /** Whether a confirmation guarded by a settings key is answered without asking: the
        key is given and not empty and its boolean reads false (default true). */
    static bool shouldSkip (const std::optional<juce::String>& settingKey, const Tazu::JsonFile& settings);

    /** The request with the buttons split and the message filled. */
    static DialogRequest make (const juce::String& title,
                               const juce::String& message,
                               const juce::String& buttons,
                               std::function<void (int)> onResult,
                               bool skip,
                               const DialogSubstitutions& substitutions);
};
