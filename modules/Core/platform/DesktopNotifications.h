#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Tazu
{
class ToastHandler;

/** What the toasts need of the desktop's notification service. Calls come from the
    message thread; dismissals reach the handlers on the backend's own thread. */
class ToastBackend
{
public:
    virtual ~ToastBackend() = default;

    virtual bool isSupported() = 0;
    virtual bool isInitialised() = 0;
    virtual bool initialise (const juce::String& appName, const juce::String& appUserModelId) = 0;

    /** Shows a toast with a bold first line; its id, or -1 when it was not shown. The
        backend keeps the handler and tells it when the toast is dismissed. */
    virtual juce::int64 show (const juce::String& title, const juce::String& message, std::shared_ptr<ToastHandler> handler) = 0;

    virtual void hide (juce::int64 id) = 0;

    /** Takes away every toast of this backend. */
    virtual void clear() = 0;
};

/** Linux: the freedesktop notification service on the session bus
    (org.freedesktop.Notifications: Notify, CloseNotification, NotificationClosed), spoken to
    through gdbus started with an argument vector. Windows: the balloon of an icon in the
    shell's notification area (Shell_NotifyIconW), which Windows 10 and 11 show as a toast;
    supported where the taskbar runs. */
std::unique_ptr<ToastBackend> createDesktopToastBackend();

/** The text as a GVariant string literal (for gdbus arguments). */
juce::String quoteGVariantString (const juce::String& text);

/** Records what it is asked to do; tests dismiss toasts through it. */
class RecordingToastBackend : public ToastBackend
{
public:
    struct Shown
    {
        juce::int64 id;
        juce::String title, message;
    };

    bool supported = true;
    bool initialiseSucceeds = true;
    bool showSucceeds = true;

    int initialiseCalls = 0;
    juce::String lastAppName, lastAppUserModelId;
    std::vector<Shown> shown;
    std::vector<juce::int64> hidden;
    int clearCalls = 0;

    bool isSupported() override { return supported; }
    bool isInitialised() override { return initialised; }
    bool initialise (const juce::String& appName, const juce::String& appUserModelId) override;
    juce::int64 show (const juce::String& title, const juce::String& message, std::shared_ptr<ToastHandler> handler) override;
    void hide (juce::int64 id) override;
    void clear() override;

    /** As if the user dismissed the toast (from any thread). */
    void dismiss (juce::int64 id);

private:
    bool initialised = false;
    juce::int64 nextId = 100;
    std::mutex handlerLock;
    std::map<juce::int64, std::shared_ptr<ToastHandler>> handlers;
};
} // namespace Tazu
