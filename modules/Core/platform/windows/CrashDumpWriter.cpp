#include "CrashDumpWriter.h"

#include "WindowsText.h"

#include <dbghelp.h>

#include <atomic>
#include <cstring>

namespace Tazu
{

namespace
{
    using WriteDump = BOOL (WINAPI*) (HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION, PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

    wchar_t dumpPath[MAX_PATH];
    WriteDump writeDumpFunction = nullptr;
    std::atomic<bool> prepared { false };
} // namespace

bool CrashDumpWriter::prepare (const juce::File& dumpFile, const juce::String&)
{
    prepared = false;

    // Looked up now: a crashing process should not load libraries. The module list of
    // the dump carries the version from the program's own version resource.
    if (writeDumpFunction == nullptr)
        writeDumpFunction = windows::lookUp<WriteDump> (L"dbghelp.dll", "MiniDumpWriteDump");
    if (writeDumpFunction == nullptr)
        return false;

    const auto path = windows::wide (dumpFile.getFullPathName());
    if (path.empty() || path.size() + 1 > std::size (dumpPath))
        return false;
    std::memcpy (dumpPath, path.c_str(), (path.size() + 1) * sizeof (wchar_t));

    prepared = true;
    return true;
}

void CrashDumpWriter::install() { juce::SystemStats::setApplicationCrashHandler (&CrashDumpWriter::writeDump); }

void CrashDumpWriter::writeDump (void* crashInfo)
{
    if (! prepared.load() || writeDumpFunction == nullptr)
        return;

    const auto file = CreateFileW (dumpPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;

    // What JUCE's crash hook passes here: the exception's pointers.
    MINIDUMP_EXCEPTION_INFORMATION exception {};
    exception.ThreadId = GetCurrentThreadId();
    exception.ExceptionPointers = static_cast<EXCEPTION_POINTERS*> (crashInfo);
    exception.ClientPointers = FALSE;

    writeDumpFunction (GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, crashInfo != nullptr ? &exception : nullptr, nullptr, nullptr);
    CloseHandle (file);
}

} // namespace Tazu
