#include "NamedMutex.h"

#include "WindowsText.h"

namespace Tazu
{

NamedMutex::NamedMutex (const juce::String& name)
{
    // No security attributes, not owned: others only test that it exists.
    fd = windows::toSlot (CreateMutexW (nullptr, FALSE, windows::wide (name).c_str()));
}

NamedMutex::~NamedMutex()
{
    if (fd >= 0)
        CloseHandle (windows::fromSlot (fd));
}

bool NamedMutex::exists (const juce::String& name)
{
    windows::OwnedHandle probe (OpenMutexW (SYNCHRONIZE, FALSE, windows::wide (name).c_str()));
    return (bool) probe;
}

} // namespace Tazu
