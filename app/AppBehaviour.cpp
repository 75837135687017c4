/*
 * Turns the convenience calls for dialogs into one DialogRequest each and passes it to the virtual
 * showDialog, which an implementation supplies. Nothing is shown or answered here, so a change to
 * how dialogs open belongs in showDialog. The request keeps a plain pointer to the origin
 * component and does not own it.
 */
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
    DialogRequest request;
    request.origin = &origin;
    request.title = title;
    request.message = message;
    request.buttons = buttons;
    request.onResult = std::move (onResult);
    request.skip = skip;
    request.substitutions = substitutions;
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
    DialogRequest request;
    request.origin = &origin;
    request.title = title;
    request.message = message;
    request.buttons = buttons;
    request.onResult = std::move (onResult);
    // skip stays false here, so the setting alone can suppress the question. An empty key counts
    // as no key in DialogRequest::shouldSkip, which then asks.
    request.settingKey = settingKey;
    request.substitutions = substitutions;
    showDialog (std::move (request));
}

void AppBehaviour::showError (juce::Component& origin, const juce::String& message)
{
    // No callback is passed, so DialogRequest::answer has nothing to call when the dialog closes.
    show (origin, "Error", message, "OK");
}

void AppBehaviour::showOwned (juce::Component& origin, std::unique_ptr<Tazu::ModalDialog> dialog, std::function<void (int)> onResult)
{
    DialogRequest request;
    request.origin = &origin;
    // The title is read before the dialog is moved away below; a null dialog gives an empty title.
    request.title = dialog != nullptr ? dialog->getTitle() : juce::String();
    request.onResult = std::move (onResult);
    // Shared ownership keeps DialogRequest copyable, which a unique_ptr member would prevent.
    request.ownDialog = std::shared_ptr<Tazu::ModalDialog> (std::move (dialog));
    showDialog (std::move (request));
}
