#include "TestSandbox.h"

#include "platform/KnownFolders.h"

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <random>
#include <windows.h>

namespace TazuTest
{

namespace fs = std::filesystem;

namespace
{
    /** Gives this process a current user's hive of its own (a key below the Wine prefix's
        or the user's "Software\Tazu Tests\<sandbox>"), so that no test sees what another
        process stored there. The machine's hive stays the system's: its cryptography
        settings are read through it. */
    void sandboxRegistry (const std::wstring& name)
    {
        HKEY user = nullptr;
        if (RegCreateKeyExW (HKEY_CURRENT_USER, (L"Software\\Tazu Tests\\" + name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &user, nullptr) != ERROR_SUCCESS
            || RegOverridePredefKey (HKEY_CURRENT_USER, user) != ERROR_SUCCESS)
            std::abort();
        RegCloseKey (user);
    }
} // namespace

std::string makeSandboxHome()
{
    std::error_code ec;
    fs::path home;
    // A death test's child is this program started again (no fork): it works in its
    // parent's sandbox, which the parent removes.
    if (const auto* parent = _wgetenv (L"TAZU_TEST_SANDBOX"); parent != nullptr && *parent != 0
                                                              && std::wcsstr (GetCommandLineW(), L"--gtest_internal_run_death_test") != nullptr)
    {
        home = parent;
        SetEnvironmentVariableW (L"TAZU_TEST_KEEP_HOME", L"1");
        _wputenv_s (L"TAZU_TEST_KEEP_HOME", L"1");
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100 && home.empty(); ++attempt)
    {
        auto candidate = fs::temp_directory_path (ec) / ("tazu-test-" + std::to_string (GetCurrentProcessId()) + "-" + std::to_string (random() % 1000000));
        if (fs::create_directory (candidate, ec))
            home = candidate;
    }
    if (home.empty())
        std::abort();

    for (auto* sub : { "tmp", "Documents", "Desktop", "AppData/Roaming", "AppData/Local" })
        fs::create_directories (home / sub, ec);
    const auto set = [] (const wchar_t* name, const fs::path& value)
    { SetEnvironmentVariableW (name, value.c_str()); _wputenv_s (name, value.c_str()); };
    set (L"HOME", home);
    set (L"USERPROFILE", home);
    set (L"APPDATA", home / "AppData/Roaming");
    set (L"LOCALAPPDATA", home / "AppData/Local");
    set (L"TEMP", home / "tmp");
    set (L"TMP", home / "tmp");
    set (L"TAZU_TEST_SANDBOX", home);
    // Kernel event names below this sandbox's own scope (NamedEvent), for the programs it starts too.
    set (L"TAZU_EVENT_SCOPE", home.filename());

    sandboxRegistry (home.filename().wstring());

    const auto text = home.u8string();
    Tazu::KnownFolders::setSandboxForTesting (juce::File (juce::String::fromUTF8 (text.c_str())));
    return text;
}

void clearSandboxRegistry (bool machineHive)
{
    if (machineHive) // the one value of the machine's hive that the program writes
        RegDeleteKeyValueW (HKEY_LOCAL_MACHINE, L"Software\\VST", L"VSTPluginsPath");
    else // the predefined key leads to this process's own key (sandboxRegistry)
        RegDeleteTreeW (HKEY_CURRENT_USER, nullptr);
}

void setEnvironment (const char* name, const char* value)
{
    // Both the system's block (GetEnvironmentVariableW) and the C runtime's copy (getenv).
    const auto wideName = juce::String::fromUTF8 (name);
    const auto wideValue = value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
    SetEnvironmentVariableW (wideName.toWideCharPointer(), value != nullptr ? wideValue.toWideCharPointer() : nullptr);
    _wputenv_s (wideName.toWideCharPointer(), wideValue.toWideCharPointer());
}

} // namespace TazuTest
