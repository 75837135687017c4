/*
 * Sets the corner style of a native window through a DWM function looked up once at run time, so
 * that the program still starts where it is missing.
 */
#include "WindowCorners.h"

#include "WindowsText.h"

namespace Tazu
{
namespace
{
    using SetAttribute = HRESULT (WINAPI*) (HWND, DWORD, LPCVOID, DWORD);
    constexpr DWORD cornerPreferenceAttribute = 33; // DWMWA_WINDOW_CORNER_PREFERENCE (Windows 11)

    SetAttribute setAttribute()
    {
        static const auto function = windows::lookUp<SetAttribute> (L"dwmapi.dll", "DwmSetWindowAttribute");
        return function;
    }
} // namespace

bool WindowCorners::isAvailable()
{
    return setAttribute() != nullptr;
}

bool WindowCorners::apply (void* nativeWindowHandle, Preference preference)
{
    const auto function = setAttribute();
    if (function == nullptr || nativeWindowHandle == nullptr)
        return false;
    const auto value = (int) preference;
    // A Windows that does not know the attribute answers with a failure code, which becomes false
    // here.
    return SUCCEEDED (function (static_cast<HWND> (nativeWindowHandle), cornerPreferenceAttribute, &value, sizeof (value)));
}

} // namespace Tazu
