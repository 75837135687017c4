#pragma once

#include <JsonFile.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace juce
{
class Component;
}

namespace Tazu
{
class ModalDialog;
}

/** "{name}" placeholders of a dialog message and their replacements. */
using DialogSubstitutions = std::unordered_map<juce::String, juce::String>;

/** One request for a dialog of the application, as its caller asked it: the message
    with its placeholders, the "|"-separated button labels, the setting that may answer
    it without asking, or a dialog the caller made itself. labels() and text() are what
    the dialog shows. Pure, any thread; answering runs on the caller's thread. */
struct DialogRequest
{
    juce::Component* origin = nullptr; // the dialog opens over the MainComponent above it
    juce::String title;
    juce::String message; // "{name}" placeholders not yet filled
    juce::String buttons; // "|"-separated labels
    std::function<void (int)> onResult;
    bool skip = false; // answered with the last button without asking
    std::optional<juce::String> settingKey; // asked only while this boolean (default true) is true
    DialogSubstitutions substitutions;
    std::shared_ptr<Tazu::ModalDialog> ownDialog; // shown instead of the message dialog

    /** The button labels, split and trimmed. */
    juce::StringArray labels() const { return splitButtons (buttons); }

    /** The message with its placeholders filled. */
    juce::String text() const { return substitute (message, substitutions); }

    /** Answers as a press of the button at index would: calls onResult when it is set. */
    void answer (int index) const;

    /** The index a skipped question answers with: the last button's (the confirming one). */
    int lastButtonIndex() const { return labels().size() - 1; }

    /** The labels of a "|"-separated string, each trimmed; an empty string gives none,
        an empty label between two "|" stays an empty label. */
    static juce::StringArray splitButtons (const juce::String& buttons);

    /** Every "{name}" of the message replaced by its value (case-sensitive); names
        without a value stay as written. */
    static juce::String substitute (const juce::String& message, const DialogSubstitutions& substitutions);

    /** Whether a confirmation guarded by a settings key is answered without asking: the
        key is given and not empty and its boolean reads false (default true). */
    static bool shouldSkip (const std::optional<juce::String>& settingKey, const Tazu::JsonFile& settings);
};
