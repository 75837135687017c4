#include "InstanceLock.h"

#include "LockFiles.h"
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

InstanceLock::InstanceLock (const juce::String& name) : lockFile (lockFileFor (name))
{
    mutexName = name;
}

InstanceLock::~InstanceLock()
{
    reentries = 1;
    exit();
}

bool InstanceLock::enter (int timeoutMs)
{
    if (fd >= 0)
    {
        ++reentries;
        return true;
    }

    windows::OwnedHandle mutex (createMutex (mutexName));
    if (! mutex)
        return false;

    // A holder that died leaves the mutex abandoned, which hands it on.
    const auto waited = WaitForSingleObject (mutex.handle, timeoutMs < 0 ? INFINITE : (DWORD) timeoutMs);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
        return false;

    fd = windows::toSlot (mutex.release());
    reentries = 1;
    return true;
}

void InstanceLock::exit()
{
    if (fd < 0 || --reentries > 0)
        return;

    const auto handle = windows::fromSlot (fd);
    ReleaseMutex (handle);
    CloseHandle (handle);
    fd = -1;
}

} // namespace Tazu
