/*
 * Shows desktop toasts through an icon in the notification area and tells each toast's handler how
 * it ended. initialise comes first: it starts the window thread and adds the icon whose events
 * that window receives. show then stores the handler as the current one, and a balloon event on
 * the window thread takes it out and calls it. The lock guards this hand-over between the threads.
 * Handlers dropped by hide or clear are not called.
 */
#include "DesktopNotifications.h"

#include "../ToastHandler.h"
#include "WindowsText.h"

#include <shellapi.h>

#include <condition_variable>
#include <thread>

namespace Tazu
{
namespace
{
    // The shell sends this message to the window for events of the icon; values from WM_APP up are
    // free for a program's own use.
    constexpr UINT iconMessage = WM_APP + 1;
    constexpr UINT iconId = 1;
    const wchar_t* const windowClass = L"TazuToastWindow";

    /** The two-line toast as the balloon of an icon in the shell's notification area, which
        Windows 10 and 11 show as a toast. The icon's message window lives on a thread of its
        own; dismissals reach the handlers there. One balloon at a time: a new toast takes
        the place of the one shown. */
    class NotificationAreaBackend : public ToastBackend
    {
    public:
        ~NotificationAreaBackend() override
        {
            // The icon goes while its window still exists. A window can be destroyed only by its
            // own thread, so WM_CLOSE is posted: it leads to WM_DESTROY, which ends the message
            // loop and lets the join return.
            removeIcon();
            if (window != nullptr)
                PostMessageW (window, WM_CLOSE, 0, 0);
            if (thread.joinable())
                thread.join();
        }

        // This is the class of the taskbar window; without a taskbar there is no notification
        // area.
        bool isSupported() override { return FindWindowW (L"Shell_TrayWnd", nullptr) != nullptr; }

        bool isInitialised() override { return initialised; }

        bool initialise (const juce::String& name, const juce::String& appUserModelId) override
        {
            using SetAppId = HRESULT (WINAPI*) (PCWSTR);
            if (auto setAppId = windows::lookUp<SetAppId> (L"shell32.dll", "SetCurrentProcessExplicitAppUserModelID"))
                setAppId (windows::wide (appUserModelId).c_str());

            // Must be set before addIcon, which uses it as the icon's tip.
            appName = name;
            if (! startWindow() || ! addIcon())
                return false;
            initialised = true;
            return true;
        }

        // Returns the id of the toast, or -1 when it could not be shown. The handler of a toast
        // still showing is told 0, for replaced.
        juce::int64 show (const juce::String& title, const juce::String& message, std::shared_ptr<ToastHandler> handler) override
        {
            if (window == nullptr || (! iconAdded && ! addIcon()))
                return -1;

            auto data = iconData();
            data.uFlags = NIF_INFO;
            copyText (data.szInfoTitle, title);
            copyText (data.szInfo, message);
            data.dwInfoFlags = NIIF_INFO | NIIF_RESPECT_QUIET_TIME;

            std::shared_ptr<ToastHandler> replaced;
            juce::int64 id = -1;
            {
                // Held from the request to the shell until the handler is stored, so that
                // balloonEvent cannot run in between. If the shell refuses, the earlier handler
                // and id stay as they were.
                std::lock_guard<std::mutex> guard (lock);
                if (! Shell_NotifyIconW (NIM_MODIFY, &data))
                    return -1;
                id = nextId++;
                replaced = std::exchange (current, std::move (handler));
                currentId = id;
            }
            // Called without the lock: a handler that calls show or hide would otherwise block on
            // a mutex its own thread holds.
            if (replaced != nullptr)
                replaced->toastDismissed (0);
            return id;
        }

        void hide (juce::int64 id) override
        {
            std::lock_guard<std::mutex> guard (lock);
            // An old id must not take away a newer toast: after toast 2 has replaced toast 1, hide
            // (1) does nothing.
            if (id != currentId || current == nullptr)
                return;
            auto data = iconData();
            data.uFlags = NIF_INFO; // an empty text takes the balloon away
            Shell_NotifyIconW (NIM_MODIFY, &data);
            // With the handler gone, the hide event that may follow finds nobody to call.
            current.reset();
            currentId = -1;
        }

        void clear() override
        {
            {
                std::lock_guard<std::mutex> guard (lock);
                current.reset();
                currentId = -1;
            }
            // The next show adds the icon again, because iconAdded is then false.
            removeIcon();
        }

    private:
        NOTIFYICONDATAW iconData() const
        {
            NOTIFYICONDATAW data {};
            data.cbSize = sizeof (data);
            // Window and id together name the icon, so all calls to the shell must carry the same
            // pair.
            data.hWnd = window;
            data.uID = iconId;
            return data;
        }

        template <size_t size>
        static void copyText (wchar_t (&target)[size], const juce::String& text)
        {
            const auto wide = windows::wide (text);
            // Cuts long text to leave room for the final zero: the title field of 64 characters
            // keeps 63.
            const auto count = juce::jmin (wide.size(), size - 1);
            std::copy (wide.begin(), wide.begin() + (std::ptrdiff_t) count, target);
            target[count] = 0;
        }

        bool addIcon()
        {
            auto data = iconData();
            data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
            data.uCallbackMessage = iconMessage;
            data.hIcon = LoadIconW (nullptr, IDI_APPLICATION);
            copyText (data.szTip, appName);
            iconAdded = Shell_NotifyIconW (NIM_ADD, &data) != FALSE;
            if (iconAdded)
            {
                // Version 4 puts the event into the low word of lParam, where windowProcedure
                // looks for it. It can be set only once the icon exists.
                data.uVersion = NOTIFYICON_VERSION_4;
                Shell_NotifyIconW (NIM_SETVERSION, &data);
            }
            return iconAdded;
        }

        void removeIcon()
        {
            if (! iconAdded)
                return;
            auto data = iconData();
            Shell_NotifyIconW (NIM_DELETE, &data);
            iconAdded = false;
        }

        // Starts the window thread and waits until it has made its window or failed; true when the
        // window exists.
        bool startWindow()
        {
            if (window != nullptr)
                return true;
            // A thread that started but gave no window is not replaced: assigning to a joinable
            // std::thread would end the program.
            if (thread.joinable())
                return false;

            // Taken before the thread starts. The wait releases it, and only then can runWindow
            // store its window and set done.
            std::unique_lock<std::mutex> guard (lock);
            bool done = false;
            thread = std::thread ([this, &done]
                                  { runWindow (done); });
            // Bounded: a window that cannot be made within the time means no toasts.
            windowReady.wait_for (guard, std::chrono::seconds (5), [&done]
                                  { return done; });
            return window != nullptr;
        }

        // Body of the window thread. Windows delivers a window's messages to the thread that
        // created it, so creation and message loop belong together here.
        void runWindow (bool& done)
        {
            WNDCLASSEXW type {};
            type.cbSize = sizeof (type);
            type.lpfnWndProc = &NotificationAreaBackend::windowProcedure;
            type.hInstance = GetModuleHandleW (nullptr);
            type.lpszClassName = windowClass;
            RegisterClassExW (&type);
            // HWND_MESSAGE makes a window that only receives messages and is never shown.
            auto created = CreateWindowExW (0, windowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
            if (created != nullptr)
                SetWindowLongPtrW (created, GWLP_USERDATA, (LONG_PTR) this);
            {
                std::lock_guard<std::mutex> guard (lock);
                window = created;
                done = true;
            }
            windowReady.notify_all();
            if (created == nullptr)
                return;

            MSG message {};
            // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop and with it
            // the thread.
            while (GetMessageW (&message, nullptr, 0, 0) > 0)
            {
                TranslateMessage (&message);
                DispatchMessageW (&message);
            }
        }

        static LRESULT CALLBACK windowProcedure (HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
        {
            // Null for messages that arrive during creation, before runWindow has stored the
            // pointer.
            auto* self = reinterpret_cast<NotificationAreaBackend*> (GetWindowLongPtrW (hwnd, GWLP_USERDATA));
            if (message == iconMessage && self != nullptr)
            {
                self->balloonEvent (LOWORD (lParam));
                return 0;
            }
            if (message == WM_DESTROY)
            {
                PostQuitMessage (0);
                return 0;
            }
            return DefWindowProcW (hwnd, message, wParam, lParam);
        }

        // Ends the current toast on a timeout, click or hide event; other events of the icon are
        // ignored.
        void balloonEvent (UINT event)
        {
            if (event != NIN_BALLOONTIMEOUT && event != NIN_BALLOONUSERCLICK && event != NIN_BALLOONHIDE)
                return;
            std::shared_ptr<ToastHandler> handler;
            {
                std::lock_guard<std::mutex> guard (lock);
                // Taking the handler out under the lock lets one event win: if a hide event
                // follows a click, it finds null and the toast is not dismissed twice.
                handler = std::move (current);
                currentId = -1;
            }
            if (handler == nullptr)
                return;
            if (event == NIN_BALLOONUSERCLICK)
                handler->toastActivated();
            // A click reports toastActivated and then toastDismissed (2); a timeout reports 1, and
            // a hidden balloon 2.
            handler->toastDismissed (event == NIN_BALLOONTIMEOUT ? 1 : 2);
        }

        juce::String appName;
        bool initialised = false, iconAdded = false;
        HWND window = nullptr;
        std::thread thread;
        std::mutex lock;
        std::condition_variable windowReady;
        std::shared_ptr<ToastHandler> current;
        // Ids count up from 1, so -1 can stand for no toast.
        juce::int64 currentId = -1, nextId = 1;
    };
} // namespace

// The backend comes back without window or icon; the caller has to run initialise before show can
// succeed.
std::unique_ptr<ToastBackend> createDesktopToastBackend()
{
    return std::make_unique<NotificationAreaBackend>();
}
} // namespace Tazu
