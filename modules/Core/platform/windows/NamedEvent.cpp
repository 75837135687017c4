#include "NamedEvent.h"

#include "KnownFolders.h"
#include "WindowsText.h"

#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <vector>

namespace Tazu
{
namespace
{
    const wchar_t holderSwitch[] = L"--tazu-named-event-holder";

    /** The holder of a pulse whose sender goes first: this same program, started with the
        switch, the event's kernel name, the tick count (GetTickCount64) to reset it at and
        the name of the event that tells the sender it holds the event. It inherits no
        handle (so it never keeps the sender's output pipes open), does its work while the
        program's statics are made, before main, and ends there. */
    [[maybe_unused]] const bool isHolder = []
    {
        int count = 0;
        auto** args = CommandLineToArgvW (GetCommandLineW(), &count);
        if (args == nullptr)
            return false;
        const bool holder = count == 5 && std::wcscmp (args[1], holderSwitch) == 0;
        if (holder)
        {
            const auto event = CreateEventW (nullptr, TRUE, FALSE, args[2]);
            const auto until = (ULONGLONG) std::wcstoull (args[3], nullptr, 10);
            if (const auto held = OpenEventW (EVENT_MODIFY_STATE, FALSE, args[4]))
            {
                SetEvent (held);
                CloseHandle (held);
            }
            for (auto now = GetTickCount64(); now < until; now = GetTickCount64())
                Sleep ((DWORD) std::min<ULONGLONG> (until - now, 1000));
            if (event != nullptr)
                ResetEvent (event);
            ExitProcess (0);
        }
        LocalFree (args);
        return false;
    }();

    juce::String ownProgram()
    {
        std::vector<wchar_t> path (32768);
        const auto length = GetModuleFileNameW (nullptr, path.data(), (DWORD) path.size());
        return length == 0 || length >= path.size() ? juce::String() : windows::fromWide (path.data(), (int) length);
    }

    /** "Global\\" + name; below a scope when TAZU_EVENT_SCOPE is set (test sandboxes set it,
        and the programs they start inherit it), as the runtime folder keeps them apart on Linux. */
    juce::String kernelName (const juce::String& name)
    {
        const auto scope = juce::SystemStats::getEnvironmentVariable ("TAZU_EVENT_SCOPE", {});
        return "Global\\" + (scope.isEmpty() ? juce::String() : scope.replaceCharacter ('\\', '/') + "/") + name.replaceCharacter ('\\', '/');
    }

    /** Starts the holder of the event of that name, detached from any console and with no
        inherited handle, and waits (bounded) until it has opened the event, so that the
        event outlives this process's handle. */
    bool startHolder (const juce::String& name, ULONGLONG until)
    {
        const auto program = ownProgram();
        if (program.isEmpty())
            return false;

        static std::atomic<unsigned> holders { 0 };
        const auto heldName = "Local\\tazu-event-holder-" + juce::String ((juce::uint64) GetCurrentProcessId()) + "-" + juce::String (++holders);
        const windows::OwnedHandle held (CreateEventW (nullptr, TRUE, FALSE, windows::wide (heldName).c_str()));
        if (held.handle == nullptr)
            return false;

        STARTUPINFOW info {};
        info.cb = sizeof (info);
        auto commandLine = windows::wide ("\"" + program + "\" " + juce::String (holderSwitch) + " \"" + kernelName (name) + "\" "
                                          + juce::String ((juce::uint64) until) + " \"" + heldName + "\"");
        PROCESS_INFORMATION started {};
        if (! CreateProcessW (windows::wide (program).c_str(), commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &info, &started))
            return false;
        CloseHandle (started.hThread);
        const windows::OwnedHandle process (started.hProcess);

        HANDLE waitOn[2] = { held.handle, process.handle };
        constexpr DWORD holderStartMs = 10000;
        if (WaitForMultipleObjects (2, waitOn, FALSE, holderStartMs) == WAIT_OBJECT_0)
            return true;
        TerminateProcess (process.handle, 1); // never started, or ended without the event
        return false;
    }

    /** The kernel event "Global\\" + name, manual reset, shared by every session. The
        folder has no part in it: kernel names are the same for every process. */
    HANDLE openEvent (const juce::String& name)
    {
        // The wide call, so that a name outside ASCII means the same in every process.
        return CreateEventW (nullptr, TRUE, FALSE, windows::wide (kernelName (name)).c_str());
    }
} // namespace

juce::File NamedEvent::defaultFolder()
{
    return KnownFolders::runtimeFolder().getChildFile ("tazu-events");
}

NamedEvent::NamedEvent (const juce::String& name, const juce::File& eventFolder)
    : folder (eventFolder), marker (eventFolder.getChildFile (fileNameFor (name))), eventName (name)
{
    lockFd = windows::toSlot (openEvent (name));
    valid = lockFd >= 0;
}

NamedEvent::~NamedEvent()
{
    reset();
    if (lockFd >= 0)
        CloseHandle (windows::fromSlot (lockFd));
}

bool NamedEvent::set()
{
    if (! valid)
        return false;
    if (markerInode != 0)
        return true;
    if (! SetEvent (windows::fromSlot (lockFd)))
        return false;
    markerInode = 1; // set by this object
    return true;
}

void NamedEvent::reset()
{
    if (! valid || markerInode == 0)
        return;
    ResetEvent (windows::fromSlot (lockFd));
    markerInode = 0;
}

bool NamedEvent::isSet() const
{
    return valid && WaitForSingleObject (windows::fromSlot (lockFd), 0) == WAIT_OBJECT_0;
}

bool NamedEvent::keepSetFor (int milliseconds)
{
    if (! valid || markerInode == 0)
        return false;
    if (milliseconds <= 0)
    {
        reset();
        return true;
    }

    // The holder's own handle keeps the event (and its state) when this process ends,
    // with any handles of its waiters.
    if (! startHolder (eventName, GetTickCount64() + (ULONGLONG) milliseconds))
        return false;
    markerInode = 0; // the holder resets it
    return true;
}

bool NamedEvent::isMarkerLive (const juce::File&)
{
    return false; // kernel events leave no marker files
}

NamedEventWaiter::NamedEventWaiter (const juce::String& name, const juce::File& folder)
    : marker (folder.getChildFile (NamedEvent::fileNameFor (name)))
{
    watchFd = windows::toSlot (openEvent (name));
    stopFd = windows::toSlot (CreateEventW (nullptr, FALSE, FALSE, nullptr)); // resets itself
    valid = watchFd >= 0 && stopFd >= 0;
}

NamedEventWaiter::~NamedEventWaiter()
{
    if (watchFd >= 0)
        CloseHandle (windows::fromSlot (watchFd));
    if (stopFd >= 0)
        CloseHandle (windows::fromSlot (stopFd));
}

void NamedEventWaiter::stop()
{
    if (stopFd >= 0)
        SetEvent (windows::fromSlot (stopFd));
}

bool NamedEventWaiter::consumeStop()
{
    return stopFd >= 0 && WaitForSingleObject (windows::fromSlot (stopFd), 0) == WAIT_OBJECT_0;
}

NamedEventWaiter::Result NamedEventWaiter::waitForEventOrStop (int timeoutMs)
{
    if (! valid)
        return Result::failed;

    // The event comes first: when both are signalled the event wins, as the stop waits its turn.
    const HANDLE handles[2] = { windows::fromSlot (watchFd), windows::fromSlot (stopFd) };
    const auto waited = WaitForMultipleObjects (2, handles, FALSE, timeoutMs < 0 ? INFINITE : (DWORD) timeoutMs);
    if (waited == WAIT_OBJECT_0)
    {
        seenSetting = 1;
        return Result::set;
    }
    if (waited == WAIT_OBJECT_0 + 1)
        return Result::stopped;
    if (waited == WAIT_TIMEOUT)
        return Result::timedOut;
    return Result::failed;
}

bool NamedEventWaiter::waitForStop (int timeoutMs)
{
    if (stopFd < 0)
        return false;
    return WaitForSingleObject (windows::fromSlot (stopFd), (DWORD) juce::jmax (0, timeoutMs)) == WAIT_OBJECT_0;
}

bool NamedEventWaiter::waitForResetOrStop()
{
    if (! valid)
        return true;
    // A kernel event cannot be waited on for its reset: look at it every 10 ms.
    while (WaitForSingleObject (windows::fromSlot (watchFd), 0) == WAIT_OBJECT_0)
        if (WaitForSingleObject (windows::fromSlot (stopFd), 10) == WAIT_OBJECT_0)
            return true;
    return false;
}
} // namespace Tazu
