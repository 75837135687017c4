#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <unordered_map>

/** The way the controller, the account menu and the views reach the application's dialog:
    MainComponent's dialog helpers (showDialogFrom, confirmDestructiveFrom, showErrorFrom),
    which find the MainComponent upwards from the origin component. Callers never include
    MainComponent.h, and their tests record and answer the requests here, with the
    original arguments (kind, setting key, substitutions), without a MainComponent.
    Message thread only. */
namespace DialogRoute
{
using Substitutions = std::unordered_map<juce::String, juce::String>;

/** MainComponent::showDialogFrom. */
void show (juce::Component& origin,
           const juce::String& title,
           const juce::String& message,
           const juce::String& buttons,
           std::function<void (int)> onResult,
           bool skip = false,
           const Substitutions& substitutions = {});

/** MainComponent::confirmDestructiveFrom: skipped (answered with the last button) when
    the boolean at settingKey in the application settings is false. */
void confirmDestructive (juce::Component& origin,
                         const juce::String& title,
                         const juce::String& message,
                         const juce::String& buttons,
                         std::function<void (int)> onResult,
                         const juce::String& settingKey,
                         const Substitutions& substitutions = {});

/** MainComponent::showErrorFrom: title "Error", the message, button "OK". */
void showError (juce::Component& origin, const juce::String& message);

/** One request as it reaches the dialog helpers. */
struct Request
{
    enum class Kind
    {
        show,
        confirmDestructive,
        error
    };

    Kind kind = Kind::show;
    juce::Component* origin = nullptr;
    juce::String title, message, buttons;
    std::function<void (int)> onResult;
    bool skip = false;
    juce::String settingKey;
    Substitutions substitutions;
};

/** Tests: every request goes to the handler at once, instead of the dialog helpers (which
    would post it and apply the confirmation setting); an empty function restores them. */
void setHandlerForTesting (std::function<void (Request)> handler);

} // namespace DialogRoute
