#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace Tazu
{
class ToastBackend;

/** Handler of one shown toast; the notification backend owns it and calls it on its
    own thread. A dismissal (any reason) removes the toast from the shown toasts. */
class ToastHandler
{
public:
    virtual ~ToastHandler() = default;

    virtual void toastActivated() {}
    virtual void toastActivated (int actionIndex) {}
    virtual void toastDismissed (int reason);
    virtual void toastFailed() {}

    juce::int64 id = -1;
};

/** Ids of the toasts shown and not yet dismissed or hidden, in the order shown. Any thread. */
std::vector<juce::int64> getShownToasts();

/** Replaces the process-wide notification backend (made on first use otherwise). Tests only. */
void setToastBackend (std::unique_ptr<ToastBackend> backend);
} // namespace Tazu

/** Shows one two-line toast (title, then message); nothing without a notification
    service. Message thread. */
void showToast (juce::String appName, juce::String title, juce::String message);

/** Hides every toast still shown and empties the list. Message thread. */
void hideAllToasts();
