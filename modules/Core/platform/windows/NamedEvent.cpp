#include "NamedEvent.h"

#include "KnownFolders.h"
#include "WindowsText.h"

namespace Tazu
{
namespace
{
    /** The kernel event "Global\\" + name, manual reset, shared by every session. The
        folder has no part in it: kernel names are the same for every process. */
    HANDLE openEvent (const juce::String& name)
    {
        // The wide call, so that a name outside ASCII means the same in every process.
        return CreateEventW (nullptr, TRUE, FALSE, windows::wide ("Global\\" + name.replaceCharacter ('\\', '/')).c_str());
    }
} // namespace

juce::File NamedEvent::defaultFolder()
{
    return KnownFolders::runtimeFolder().getChildFile ("tazu-events");
}

NamedEvent::NamedEvent (const juce::String& name, const juce::File& eventFolder)
    : folder (eventFolder), marker (eventFolder.getChildFile (fileNameFor (name)))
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

bool NamedEvent::keepSetFor (int)
{
    // A kernel event dies with its last handle: no holder here, so the sender waits out
    // the pulse itself.
    return false;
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
        return Result::set;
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
} // namespace Tazu
