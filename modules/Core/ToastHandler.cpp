/*
 * Shows, tracks and hides desktop toasts through one process-wide backend that is created on first
 * use. showToast initialises the backend when needed, shows the toast and records its id; a
 * dismissal takes the id out again, and hideAllToasts takes the whole list and hides what it held.
 * The list and the backend slot have a mutex each, and no function here holds both at once.
 */
#include "ToastHandler.h"

#include "platform/DesktopNotifications.h"

#include <algorithm>
#include <mutex>

namespace Tazu
{
namespace
{
    std::mutex shownLock;
    std::vector<juce::int64> shownToasts;

    std::mutex backendLock;

    std::unique_ptr<ToastBackend>& backendSlot()
    {
        static std::unique_ptr<ToastBackend> backend;
        return backend;
    }

    ToastBackend& backend()
    {
        std::lock_guard<std::mutex> guard (backendLock);
        auto& slot = backendSlot();
        if (slot == nullptr)
            slot = createDesktopToastBackend();
        return *slot;
    }
} // namespace

void ToastHandler::toastDismissed (int)
{
    // The id is read under the lock because showToast writes it while holding the same one; an id
    // already off the list is simply not found.
    std::lock_guard<std::mutex> guard (shownLock);
    shownToasts.erase (std::remove (shownToasts.begin(), shownToasts.end(), id), shownToasts.end());
}

std::vector<juce::int64> getShownToasts()
{
    std::lock_guard<std::mutex> guard (shownLock);
    return shownToasts;
}

// A null replacement empties the slot, so the next backend() call creates the desktop one.
void setToastBackend (std::unique_ptr<ToastBackend> replacement)
{
    {
        std::lock_guard<std::mutex> guard (shownLock);
        shownToasts.clear();
    }
    std::lock_guard<std::mutex> guard (backendLock);
    backendSlot() = std::move (replacement);
}
} // namespace Tazu

void showToast (juce::String appName, juce::String title, juce::String message)
{
    auto& kit = Tazu::backend();
    if (! kit.isSupported())
        return;

    if (! kit.isInitialised())
    {
        // The id carries the date of the first toast of the run.
        const auto version = juce::Time::getCurrentTime().formatted ("%Y%m%d");
        kit.initialise (appName, "Tazu." + appName + "." + appName + "." + version);
    }
    if (! kit.isInitialised())
        return;

    auto handler = std::make_shared<Tazu::ToastHandler>();
    // Held while showing, so a dismissal that arrives at once finds the id listed.
    std::lock_guard<std::mutex> guard (Tazu::shownLock);
    const auto id = kit.show (title, message, handler);
    if (id < 0)
        return; // not shown: nothing to hide later
    handler->id = id;
    Tazu::shownToasts.push_back (id);
}

void hideAllToasts()
{
    auto& kit = Tazu::backend();
    if (! kit.isInitialised())
        return;

    // The list is emptied under the lock, but the toasts are hidden after its release, since
    // toastDismissed needs that lock too.
    std::vector<juce::int64> ids;
    {
        std::lock_guard<std::mutex> guard (Tazu::shownLock);
        ids.swap (Tazu::shownToasts);
    }
    for (const auto id : ids)
        kit.hide (id);
    kit.clear();
}
