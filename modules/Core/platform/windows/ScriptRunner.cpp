#include "ScriptRunner.h"

#include "ElevationLauncher.h"
#include "KnownFolders.h"
#include "WindowsText.h"

namespace Tazu::ScriptRunner
{
juce::File interpreter()
{
    wchar_t system[MAX_PATH] {};
    const auto length = GetSystemDirectoryW (system, (UINT) std::size (system));
    if (length == 0 || length >= std::size (system))
        return juce::File ("C:\\Windows\\System32\\cmd.exe");
    return juce::File (windows::fromWide (system, (int) length)).getChildFile ("cmd.exe");
}

juce::StringArray argumentsFor (const juce::File& scriptFile)
{
    return { "/c", scriptFile.getFullPathName() };
}

int run (const juce::MemoryBlock& script)
{
    const auto folder = KnownFolders::temporaryFolder();

    // The first free name, made exclusively so that no other file is ever overwritten.
    juce::File scriptFile;
    windows::OwnedHandle handle;
    for (int number = 1; number < 10000 && ! handle; ++number)
    {
        scriptFile = folder.getChildFile ("elevated_session" + (number > 1 ? juce::String (number) : juce::String()) + ".bat");
        handle.reset (CreateFileW (windows::wide (scriptFile.getFullPathName()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (! handle && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return 1;
    }
    if (! handle)
        return 1;

    DWORD written = 0;
    const bool complete = WriteFile (handle.handle, script.getData(), (DWORD) script.getSize(), &written, nullptr) && written == script.getSize();
    handle.reset();

    int exitCode = 1;
    if (complete)
        if (auto shell = spawnProcess (interpreter(), argumentsFor (scriptFile)))
        {
            shell->waitForExit (-1);
            exitCode = shell->getExitCode() == 0 ? 0 : juce::jmax (1, shell->getExitCode());
        }
    DeleteFileW (windows::wide (scriptFile.getFullPathName()).c_str());
    return exitCode;
}
} // namespace Tazu::ScriptRunner
