/*
 * Reads and writes single text values in the system registry. Each call opens the key, does its
 * work and closes the key again, so no state is kept between calls. Reading gives nothing for a
 * missing key, a missing value or one that is not text.
 */
#include "Registry.h"

#include "WindowsText.h"

#include <vector>

namespace Tazu::Registry
{
namespace
{
    HKEY rootOf (Hive hive)
    {
        return hive == Hive::currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    }

    // Slashes are turned first so that the trimming catches them too: "/Software/Tazu/" becomes
    // "Software\Tazu". The API does not accept a leading backslash.
    std::wstring keyText (const juce::String& keyPath)
    {
        return windows::wide (keyPath.replaceCharacter ('/', '\\').trimCharactersAtStart ("\\").trimCharactersAtEnd ("\\"));
    }
} // namespace

juce::File hiveFile (Hive)
{
    return {}; // the system's registry
}

std::optional<juce::String> readString (Hive hive, const juce::String& keyPath, const juce::String& valueName)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW (rootOf (hive), keyText (keyPath).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;

    const auto name = windows::wide (valueName);
    std::optional<juce::String> result;
    DWORD type = 0, size = 0;
    // This call fetches only type and size. Text of type REG_EXPAND_SZ is returned with its
    // %variables% unexpanded.
    if (RegQueryValueExW (key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ))
    {
        // The stored text need not end with its terminator: room for one more.
        std::vector<wchar_t> data (size / sizeof (wchar_t) + 1, 0);
        // For "abc" stored without a terminator, 6 bytes give 4 slots, of which the last stays
        // zero. A value that outgrows the buffer between the two calls fails the second and gives
        // no result.
        DWORD got = (DWORD) (data.size() * sizeof (wchar_t));
        if (RegQueryValueExW (key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*> (data.data()), &got) == ERROR_SUCCESS)
        {
            size_t length = 0;
            const auto chars = juce::jmin ((size_t) got / sizeof (wchar_t), data.size());
            while (length < chars && data[length] != 0)
                ++length;
            result = windows::fromWide (data.data(), (int) length);
        }
    }
    RegCloseKey (key);
    return result;
}

bool writeString (Hive hive, const juce::String& keyPath, const juce::String& valueName, const juce::String& value)
{
    HKEY key = nullptr;
    // Opens the key if it exists, and otherwise makes it along with its missing parents.
    if (RegCreateKeyExW (rootOf (hive), keyText (keyPath).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;

    const auto text = windows::wide (value);
    // The size is in bytes and includes the terminator: "abc" takes 8.
    const auto bytes = (DWORD) ((text.size() + 1) * sizeof (wchar_t));
    const bool set = RegSetValueExW (key, windows::wide (valueName).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*> (text.c_str()), bytes) == ERROR_SUCCESS;
    RegCloseKey (key);
    return set;
}
} // namespace Tazu::Registry
