#include "AppBehaviour.h"

#include <ModalDialog.h>

void AppBehaviour::show (juce::Component& origin,
                         const juce::String& title,
                         const juce::String& message,
                         const juce::String& buttons,
                         std::function<void (int)> onResult,
                         bool skip,
                         const DialogSubstitutions& substitutions)
{
    auto request = DialogRequest::ask (&origin, title, message, buttons, std::move (onResult), substitutions);
    request.skip = skip;
    showDialog (std::move (request));
}

void AppBehaviour::confirmDestructive (juce::Component& origin,
                                       const juce::String& title,
                                       const juce::String& message,
                                       const juce::String& buttons,
                                       std::function<void (int)> onResult,
                                       const juce::String& settingKey,
                                       const DialogSubstitutions& substitutions)
{
    auto request = DialogRequest::ask (&origin, title, message, buttons, std::move (onResult), substitutions);
    request.settingKey = settingKey;
    showDialog (std::move (request));
}

void AppBehaviour::showError (juce::Component& origin, const juce::String& message)
{
    show (origin, "Error", message, "OK");
}

void AppBehaviour::showOwned (juce::Component& origin, std::unique_ptr<Tazu::ModalDialog> dialog, std::function<void (int)> onResult)
{
    auto request = DialogRequest::ask (&origin, dialog != nullptr ? dialog->getTitle() : juce::String(), {}, {}, std::move (onResult));
    request.ownDialog = std::shared_ptr<Tazu::ModalDialog> (std::move (dialog));
    showDialog (std::move (request));
}
