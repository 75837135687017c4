#include "SettingsDialogs.h"

#include "controller/DialogRoute.h"

#if __has_include("MainComponent.h")
#include "MainComponent.h"
#define TAZU_SETTINGS_HAVE_MAIN_COMPONENT 1
#else
#define TAZU_SETTINGS_HAVE_MAIN_COMPONENT 0
#endif

namespace SettingsDialogs
{
namespace
{
    Presenter& presenterOverride()
    {
        static Presenter presenter;
        return presenter;
    }
} // namespace

void showError (juce::Component& origin, const juce::String& message)
{
    DialogRoute::showError (origin, message);
}

bool showOwned (juce::Component& origin, std::unique_ptr<Tazu::ModalDialog> dialog, std::function<void (int)> onResult)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto& presenter = presenterOverride())
        return presenter (origin, std::shared_ptr<Tazu::ModalDialog> (std::move (dialog)), std::move (onResult));

#if TAZU_SETTINGS_HAVE_MAIN_COMPONENT
    auto* main = MainComponent::findFrom (&origin);
    if (main == nullptr)
        return false;
    main->showOwnedDialog (std::move (dialog), std::move (onResult));
    return true;
#else
    return false;
#endif
}

void setPresenterForTesting (Presenter presenter)
{
    presenterOverride() = std::move (presenter);
}
} // namespace SettingsDialogs
