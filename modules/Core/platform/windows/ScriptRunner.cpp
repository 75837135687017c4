/*
 * Runs a script as a batch file: run() converts the text, writes it to a new file in the temporary
 * folder, has cmd.exe execute it through spawnProcess, waits for the end and deletes the file. A
 * script that cannot be converted exactly is not written at all. The result is 0 for success and a
 * positive number for failure, whether it arose here or in the script.
 */
#include "ScriptRunner.h"

#include "ElevationLauncher.h"
#include "KnownFolders.h"
#include "WindowsText.h"

#include <optional>
#include <string>

namespace Tazu::ScriptRunner
{
juce::File interpreter()
{
    wchar_t system[MAX_PATH] {};
    const auto length = GetSystemDirectoryW (system, (UINT) std::size (system));
    // When the buffer is too small the call returns the size it needs, so a length that does not
    // fit counts as failure too.
    if (length == 0 || length >= std::size (system))
        return juce::File ("C:\\Windows\\System32\\cmd.exe");
    return juce::File (windows::fromWide (system, (int) length)).getChildFile ("cmd.exe");
}

juce::StringArray argumentsFor (const juce::File& scriptFile)
{
    return { "/c", scriptFile.getFullPathName() };
}

namespace
{
    /** cmd.exe reads a batch file in the console's code page, the OEM one: the UTF-8 text
        in that code page, or nothing when it holds a character the code page lacks (a
        stand-in character would name another file). */
    std::optional<std::string> inConsoleCodePage (const juce::MemoryBlock& script)
    {
        // The conversion calls treat a length of 0 as an error, so an empty script is answered
        // before them.
        if (script.isEmpty())
            return std::string();
        const auto* utf8 = static_cast<const char*> (script.getData());
        const auto size = (int) script.getSize();
        const int wideLength = MultiByteToWideChar (CP_UTF8, MB_ERR_INVALID_CHARS, utf8, size, nullptr, 0);
        // Bytes that are not valid UTF-8 end here and are not replaced.
        if (wideLength <= 0)
            return std::nullopt;
        std::wstring text ((size_t) wideLength, L'\0');
        MultiByteToWideChar (CP_UTF8, MB_ERR_INVALID_CHARS, utf8, size, text.data(), wideLength);

        BOOL lossy = FALSE;
        // Measures the length and already tells whether a character is lost. Without
        // WC_NO_BEST_FIT_CHARS a similar letter could be put in unnoticed.
        const int length = WideCharToMultiByte (CP_OEMCP, WC_NO_BEST_FIT_CHARS, text.data(), wideLength, nullptr, 0, nullptr, &lossy);
        if (length <= 0 || lossy)
            return std::nullopt;
        std::string bytes ((size_t) length, '\0');
        WideCharToMultiByte (CP_OEMCP, WC_NO_BEST_FIT_CHARS, text.data(), wideLength, bytes.data(), length, nullptr, &lossy);
        if (lossy)
            return std::nullopt;
        return bytes;
    }
} // namespace

int run (const juce::MemoryBlock& script)
{
    const auto bytes = inConsoleCodePage (script);
    if (! bytes)
        return 1;

    const auto folder = KnownFolders::temporaryFolder();

    // The first free name, made exclusively so that no other file is ever overwritten.
    juce::File scriptFile;
    windows::OwnedHandle handle;
    // Tries elevated_session.bat, elevated_session2.bat and so on up to 9999. Only a name already
    // taken leads to the next; another error, such as a folder that denies writing, gives up at
    // once.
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
    const bool complete = WriteFile (handle.handle, bytes->data(), (DWORD) bytes->size(), &written, nullptr) && written == bytes->size();
    // The file was opened without sharing, so cmd.exe could not read it while this handle is open.
    handle.reset();

    // Stays 1 when the write fell short or the shell did not start.
    int exitCode = 1;
    if (complete)
        if (auto shell = spawnProcess (interpreter(), argumentsFor (scriptFile)))
        {
            shell->waitForExit (-1);
            // Negative codes become 1 so that they still read as failure: 0 stays 0, 7 stays 7, -5
            // gives 1.
            exitCode = shell->getExitCode() == 0 ? 0 : juce::jmax (1, shell->getExitCode());
        }
    // Comes after the wait because cmd.exe reads a batch file piece by piece as it runs.
    DeleteFileW (windows::wide (scriptFile.getFullPathName()).c_str());
    return exitCode;
}
} // namespace Tazu::ScriptRunner
