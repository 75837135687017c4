#include "QuitSignals.h"

#include "WindowsText.h"

#include <atomic>

namespace Tazu
{

namespace
{
    HANDLE wakeEvent = nullptr; // set by the console handler, waited for by the watcher
    HANDLE goneEvent = nullptr; // set when the object goes, so a held close may end
    std::atomic<int> received { 0 };

    BOOL WINAPI onConsoleEvent (DWORD type)
    {
        switch (type)
        {
            case CTRL_C_EVENT:
            case CTRL_BREAK_EVENT:
            case CTRL_CLOSE_EVENT:
            case CTRL_LOGOFF_EVENT:
            case CTRL_SHUTDOWN_EVENT:
                break;
            default:
                return FALSE;
        }

        // A program that does not quit after two requests is ended by the third.
        if (++received >= 3)
            return FALSE;
        SetEvent (wakeEvent);

        // The system ends the process once a close, log-off or shutdown handler returns:
        // hold it (within the system's own 5 s) while the program quits by itself.
        if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
            WaitForSingleObject (goneEvent, 4500);
        return TRUE;
    }
} // namespace

QuitSignals::QuitSignals (std::function<void()> onQuitRequested)
    : juce::Thread ("quit signals"), callback (std::make_shared<std::function<void()>> (std::move (onQuitRequested)))
{
    if (wakeEvent != nullptr)
        return;
    wakeEvent = CreateEventW (nullptr, FALSE, FALSE, nullptr);
    goneEvent = CreateEventW (nullptr, TRUE, FALSE, nullptr);
    received = 0;
    if (wakeEvent == nullptr || goneEvent == nullptr || ! SetConsoleCtrlHandler (onConsoleEvent, TRUE))
    {
        for (auto* e : { &wakeEvent, &goneEvent })
            if (*e != nullptr)
            {
                CloseHandle (*e);
                *e = nullptr;
            }
        return;
    }

    active = true;
    startThread();
}

QuitSignals::~QuitSignals()
{
    if (! active)
        return;

    SetConsoleCtrlHandler (onConsoleEvent, FALSE);
    SetEvent (goneEvent);
    stopThread (2000);
    CloseHandle (wakeEvent);
    CloseHandle (goneEvent);
    wakeEvent = goneEvent = nullptr;
}

void QuitSignals::run()
{
    const std::weak_ptr<std::function<void()>> weakCallback = callback;

    while (! threadShouldExit())
    {
        if (WaitForSingleObject (wakeEvent, 100) != WAIT_OBJECT_0)
            continue;

        juce::MessageManager::callAsync ([weakCallback]
                                         {
            if (auto f = weakCallback.lock(); f != nullptr && *f)
                (*f)(); });
    }
}

} // namespace Tazu
