// Input through SendInput: the system queues it as it queues a real mouse's and keyboard's,
// so the windows get their messages (and JUCE its pointer position) the usual way.

#include "RealInput.h"

#include <windows.h>

#include <map>

namespace TazuTest
{
namespace
{
    void send (INPUT input)
    {
        SendInput (1, &input, sizeof (INPUT));
    }

    // The other fields stay zero. A button event without a move flag acts wherever the pointer is,
    // so it needs no position.
    INPUT mouseInput (DWORD flags)
    {
        INPUT input {};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flags;
        return input;
    }

    // Absolute positions run from 0 to 65535 over the virtual screen; the system maps
    // n to n * width / 65536, so the smallest n that lands on the pixel is rounded up.
    LONG normalised (int pixel, int origin, int extent)
    {
        // With origin 0 and extent 1920, pixel 100 gives (6553600 + 1919) / 1920 = 3414, which
        // maps back to 100, while 3413 would map to 99. The origin is negative when a monitor lies
        // left of or above the primary one. The product is 64 bits wide because offsets from 32768
        // up would overflow 32 bits.
        const auto n = ((static_cast<long long> (pixel) - origin) * 65536 + extent - 1) / juce::jmax (1, extent);
        return static_cast<LONG> (juce::jlimit (0LL, 65535LL, n));
    }

    // Any number other than 2 or 3 counts as the left button. Press and release must be given the
    // same number to form a pair.
    DWORD buttonFlag (int button, bool down)
    {
        switch (button)
        {
            case 2:
                return down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP;
            case 3:
                return down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
            default:
                return down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
        }
    }

    // A virtual key with the flag that tells keys such as the arrows and Home from their twins on
    // the numeric keypad.
    struct Key
    {
        WORD code = 0;
        bool extended = false;
    };

    Key keyFor (const juce::String& name)
    {
        // Names match with their case, so "Tab" is found and "tab" is not. Entries without a
        // second value are not extended.
        static const std::map<juce::String, Key> named {
            { "Tab", { VK_TAB } },
            { "Return", { VK_RETURN } },
            { "Escape", { VK_ESCAPE } },
            { "BackSpace", { VK_BACK } },
            { "space", { VK_SPACE } },
            { "Delete", { VK_DELETE, true } },
            { "Up", { VK_UP, true } },
            { "Down", { VK_DOWN, true } },
            { "Left", { VK_LEFT, true } },
            { "Right", { VK_RIGHT, true } },
            { "Home", { VK_HOME, true } },
            { "End", { VK_END, true } },
            { "Prior", { VK_PRIOR, true } },
            { "Next", { VK_NEXT, true } },
            { "ctrl", { VK_CONTROL } },
            { "shift", { VK_SHIFT } },
            { "alt", { VK_MENU } },
            { "super", { VK_LWIN, true } },
        };
        if (const auto found = named.find (name); found != named.end())
            return found->second;
        // The low byte is the key in the current keyboard layout; the high byte, which holds the
        // shift state, is dropped. "a" and "A" therefore strike the same key, and a capital is
        // asked for as "shift+a". This test comes before the function keys, so a lone "F" is the
        // letter.
        if (name.length() == 1)
            return { static_cast<WORD> (LOBYTE (VkKeyScanW (static_cast<WCHAR> (name[0])))) };
        // "F5" gives VK_F1 + 5 - 1, which is VK_F5, as the function key codes are consecutive.
        if (name.startsWithIgnoreCase ("F") && name.substring (1).containsOnly ("0123456789"))
            return { static_cast<WORD> (VK_F1 + name.substring (1).getIntValue() - 1) };
        jassertfalse; // a key name this helper does not know yet
        return {};
    }

    void sendKey (Key key, bool down)
    {
        INPUT input {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key.code;
        input.ki.wScan = static_cast<WORD> (MapVirtualKeyW (key.code, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = (key.extended ? KEYEVENTF_EXTENDEDKEY : 0u) | (down ? 0u : KEYEVENTF_KEYUP);
        send (input);
    }
} // namespace

void realPointerMove (juce::Point<int> screen)
{
    // Callers give JUCE's logical coordinates, whereas the scaling below works in physical pixels.
    const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (screen);
    // Without the absolute flag dx and dy would be relative steps. The virtual desktop flag
    // spreads the range over all monitors, matching the SM_ virtual screen metrics used for origin
    // and extent.
    auto input = mouseInput (MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK);
    input.mi.dx = normalised (physical.x, GetSystemMetrics (SM_XVIRTUALSCREEN), GetSystemMetrics (SM_CXVIRTUALSCREEN));
    input.mi.dy = normalised (physical.y, GetSystemMetrics (SM_YVIRTUALSCREEN), GetSystemMetrics (SM_CYVIRTUALSCREEN));
    send (input);
}

void realPointerButton (int button, bool down)
{
    send (mouseInput (buttonFlag (button, down)));
}

void realPointerClick (int button, int clicks)
{
    for (int i = 0; i < clicks; ++i)
    {
        // The pause falls only between clicks: two clicks take one pause, a single click none.
        if (i > 0)
            Sleep (40); // the pace of a quick double click
        realPointerButton (button, true);
        realPointerButton (button, false);
    }
}

void realKeyStroke (const juce::String& keyName)
{
    juce::Array<Key> keys;
    // "ctrl+a" becomes the two keys ctrl and a, in that order, so modifiers have to be named
    // first.
    for (const auto& part : juce::StringArray::fromTokens (keyName, "+", {}))
        keys.add (keyFor (part));
    for (const auto& key : keys)
        sendKey (key, true);
    // Released in reverse order: for "ctrl+a" the sequence is ctrl down, a down, a up, ctrl up, so
    // the modifier is held for the whole stroke.
    for (int i = keys.size(); --i >= 0;)
        sendKey (keys[i], false);
}

} // namespace TazuTest
