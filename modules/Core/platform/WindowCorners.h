#pragma once

namespace Tazu
{

/** The window-corner preference of the Windows desktop window manager
    (DwmSetWindowAttribute looked up in dwmapi.dll). Linux has no counterpart:
    isAvailable() is false and apply() does nothing. */
struct WindowCorners
{
    enum class Preference
    {
        systemDefault = 0,
        doNotRound = 1,
        round = 2,
        roundSmall = 3
    };

    static bool isAvailable();

    /** Applies the preference to a native window; false when not available. */
    static bool apply (void* nativeWindowHandle, Preference preference);
};

} // namespace Tazu
