#pragma once

#include <ModalDialog.h>

#include <functional>
#include <memory>

/** The settings pages' way to the application's dialogs, so that no header of this
    folder includes MainComponent.h. Message thread only. */
namespace SettingsDialogs
{
/** An "Error" dialog with the message and "OK" over the MainComponent above origin;
    nothing when there is none. */
void showError (juce::Component& origin, const juce::String& message);

/** Shows a dialog made for one answer over the MainComponent above origin and deletes it
    after onResult has run. False, showing nothing, when origin has no MainComponent above it. */
bool showOwned (juce::Component& origin, std::unique_ptr<Tazu::ModalDialog> dialog, std::function<void (int)> onResult);

/** A test's stand-in for showOwned: it gets the dialog (kept alive until answered) and
    answers by calling onResult; it returns whether it "showed" the dialog. */
using Presenter = std::function<bool (juce::Component& origin, std::shared_ptr<Tazu::ModalDialog> dialog, std::function<void (int)> onResult)>;

/** While set, showOwned hands every dialog to presenter. An empty function restores it. */
void setPresenterForTesting (Presenter presenter);
} // namespace SettingsDialogs
