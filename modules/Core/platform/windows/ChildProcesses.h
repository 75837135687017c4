#pragma once

// How the Windows implementations start programs: CreateProcessW with a command line
// quoted by the rules CommandLineToArgvW reads, never a shell.

#include "WindowsText.h"

#include <vector>

namespace Tazu::windows
{
/** One argument as CommandLineToArgvW reads it back: unquoted when it holds no blank,
    tab or double quote, else in double quotes with its quotes and the backslashes
    before them escaped. */
inline juce::String quoteForCommandLine (const juce::String& argument)
{
    if (argument.isNotEmpty() && ! argument.containsAnyOf (" \t\n\v\""))
        return argument;

    juce::String out ("\"");
    int backslashes = 0;
    for (auto c : argument)
    {
        if (c == '\\')
        {
            ++backslashes;
            continue;
        }
        if (c == '"')
            backslashes = backslashes * 2 + 1;
        out << juce::String::repeatedString ("\\", backslashes) << juce::String::charToString (c);
        backslashes = 0;
    }
    return out + juce::String::repeatedString ("\\", backslashes * 2) + "\"";
}

inline juce::String commandLineOf (const juce::StringArray& arguments)
{
    juce::StringArray quoted;
    for (const auto& a : arguments)
        quoted.add (quoteForCommandLine (a));
    return quoted.joinIntoString (" ");
}

/** An inheritable handle on NUL, or a duplicate of this process's standard handle. */
inline HANDLE inheritableStream (DWORD standard, bool toNull)
{
    if (! toNull)
    {
        HANDLE own = GetStdHandle (standard), copy = nullptr;
        if (own != nullptr && own != INVALID_HANDLE_VALUE
            && DuplicateHandle (GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
            return copy;
    }
    SECURITY_ATTRIBUTES inherit { sizeof (SECURITY_ATTRIBUTES), nullptr, TRUE };
    return CreateFileW (L"NUL", standard == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

/** Starts the program: arguments[0] is its path (searched along PATH when asked), the
    child inherits its three standard handles and nothing else, and shows no console.
    The process and thread handles belong to the caller; false and the error code when
    it could not start. */
inline bool startChild (const juce::StringArray& arguments, bool searchPath, bool nullOutput, bool nullErrors, PROCESS_INFORMATION& started, DWORD& error)
{
    started = {};
    error = ERROR_INVALID_PARAMETER;
    if (arguments.isEmpty() || arguments[0].isEmpty())
        return false;

    OwnedHandle input (inheritableStream (STD_INPUT_HANDLE, true));
    OwnedHandle output (inheritableStream (STD_OUTPUT_HANDLE, nullOutput));
    OwnedHandle errors (inheritableStream (STD_ERROR_HANDLE, nullErrors));
    if (! input || ! output || ! errors)
    {
        error = GetLastError();
        return false;
    }

    HANDLE inherited[3] = { input.handle, output.handle, errors.handle };
    SIZE_T listSize = 0;
    InitializeProcThreadAttributeList (nullptr, 1, 0, &listSize);
    std::vector<unsigned char> listMemory (listSize);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST> (listMemory.data());
    if (! InitializeProcThreadAttributeList (list, 1, 0, &listSize))
    {
        error = GetLastError();
        return false;
    }
    UpdateProcThreadAttribute (list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof (inherited), nullptr, nullptr);

    STARTUPINFOEXW info {};
    info.StartupInfo.cb = sizeof (info);
    info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    info.StartupInfo.hStdInput = input.handle;
    info.StartupInfo.hStdOutput = output.handle;
    info.StartupInfo.hStdError = errors.handle;
    info.lpAttributeList = list;

    auto commandLine = wide (commandLineOf (arguments));
    const auto program = wide (arguments[0]);
    const bool ok = CreateProcessW (searchPath ? nullptr : program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &info.StartupInfo, &started);
    error = ok ? ERROR_SUCCESS : GetLastError();
    DeleteProcThreadAttributeList (list);
    return ok;
}

inline juce::String describeError (DWORD code)
{
    wchar_t* text = nullptr;
    FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, reinterpret_cast<LPWSTR> (&text), 0, nullptr);
    juce::String result = text != nullptr ? juce::String (text).trim() : juce::String ("error " + juce::String ((int) code));
    LocalFree (text);
    return result;
}
} // namespace Tazu::windows
