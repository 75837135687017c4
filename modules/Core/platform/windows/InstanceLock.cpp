#include "InstanceLock.h"

#include "WindowsText.h"

namespace Tazu
{

namespace
{
    HANDLE createMutex (const juce::String& name)
    {
        // One instance on the machine as the system's inter-process lock has it; a session
        // that may not make global objects falls back to its own namespace.
        auto handle = CreateMutexW (nullptr, FALSE, windows::wide ("Global\\" + name.replaceCharacter ('\\', '/')).c_str());
        if (handle == nullptr)
            handle = CreateMutexW (nullptr, FALSE, windows::wide ("Local\\" + name.replaceCharacter ('\\', '/')).c_str());
        return handle;
    }
} // namespace

int InstanceLock::acquire (int timeoutMs)
{
    windows::OwnedHandle mutex (createMutex (mutexName));
    if (! mutex)
        return -1;

    // A holder that died leaves the mutex abandoned, which hands it on.
    const auto waited = WaitForSingleObject (mutex.handle, timeoutMs < 0 ? INFINITE : (DWORD) timeoutMs);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
        return -1;

    return windows::toSlot (mutex.release());
}

void InstanceLock::release()
{
    const auto handle = windows::fromSlot (fd);
    ReleaseMutex (handle);
    CloseHandle (handle);
}

} // namespace Tazu
