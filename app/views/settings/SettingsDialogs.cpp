/*
 * Leads dialogs from a page to the MainComponent above it. A presenter, while set, takes the
 * dialogs of showOwned instead; showError does not go through it.
 */
#include "SettingsDialogs.h"

#include "MainComponent.h"

namespace SettingsDialogs
{
namespace
{
    // The function-local static is made on first use, so it is ready whenever it is asked for.
    Presenter& presenterOverride()
    {
        static Presenter presenter;
        return presenter;
    }
} // namespace

void showError (juce::Component& origin, const juce::String& message)
{
    MainComponent::showErrorFrom (&origin, message);
}

bool showOwned (juce::Component& origin, std::unique_ptr<Tazu::ModalDialog> dialog, std::function<void (int)> onResult)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto& presenter = presenterOverride())
        return presenter (origin, std::shared_ptr<Tazu::ModalDialog> (std::move (dialog)), std::move (onResult));

    auto* main = MainComponent::findFrom (&origin);
    // The dialog is deleted on this return and onResult is never called.
    if (main == nullptr)
        return false;
    main->showOwnedDialog (std::move (dialog), std::move (onResult));
    return true;
}

void setPresenterForTesting (Presenter presenter)
{
    presenterOverride() = std::move (presenter);
}
} // namespace SettingsDialogs
