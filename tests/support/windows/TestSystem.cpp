#include "TestSystem.h"

#include <windows.h>

// After windows.h, which it needs.
#include <psapi.h>

namespace TazuTest
{

bool hasPosixModes() { return false; }

juce::String missingDriveRoot()
{
    const auto drives = GetLogicalDrives();
    for (int letter = 'Z'; letter >= 'D'; --letter)
        if ((drives & (1u << (letter - 'A'))) == 0)
            return juce::String::charToString ((juce::juce_wchar) letter) + ":\\";
    return {};
}

const char* const withoutPosixModes = "no POSIX mode bits on Windows: the user-only access list is checked by "
                                      "WindowsAccess.PrivateFilesAreForTheUserAlone";

unsigned posixModeOf (const juce::File&) { return 0; }

juce::int64 peakMemoryBytes()
{
    PROCESS_MEMORY_COUNTERS counters {};
    counters.cb = sizeof (counters);
    return GetProcessMemoryInfo (GetCurrentProcess(), &counters, sizeof (counters)) ? (juce::int64) counters.PeakWorkingSetSize : 0;
}

bool makeSymbolicLink (const juce::File& target, const juce::File& link)
{
    const auto flags = (target.isDirectory() ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (! CreateSymbolicLinkW (link.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(), flags))
        return false;
    // Some systems answer success and make nothing.
    const auto attributes = GetFileAttributesW (link.getFullPathName().toWideCharPointer());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool canMakeSymbolicLinks()
{
    static const bool can = []
    {
        const auto folder = juce::File::createTempFile ("links");
        const auto target = folder.getChildFile ("target");
        const bool made = folder.createDirectory() && target.create() && makeSymbolicLink (target, folder.getChildFile ("link"));
        folder.deleteRecursively();
        return made;
    }();
    return can;
}

const char* const withoutSymbolicLinks = "this system makes no symbolic links for this process (no right or developer mode; "
                                         "Wine has none)";

bool runsAsRoot() { return false; }

bool processIsRunning (int pid)
{
    const auto process = OpenProcess (SYNCHRONIZE, FALSE, (DWORD) pid);
    if (process == nullptr)
        return false;
    const bool running = WaitForSingleObject (process, 0) == WAIT_TIMEOUT;
    CloseHandle (process);
    return running;
}

void killProcess (int pid)
{
    if (const auto process = OpenProcess (PROCESS_TERMINATE, FALSE, (DWORD) pid))
    {
        TerminateProcess (process, 1);
        CloseHandle (process);
    }
}

bool setPosixMode (const juce::File&, unsigned) { return false; }

bool becomeNobody() { return false; }

bool becomeRootAgain() { return false; }

bool makeFifo (const juce::File&) { return false; }

bool releaseFifoReader (const juce::File&, int) { return false; }

std::vector<int> threadIds() { return {}; }

bool threadWaitsOnALock (int) { return true; }

ScopedUndeletable::ScopedUndeletable (const juce::File& f) : file (f)
{
    // Everyone else may read and write it, no one may delete or rename it.
    handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    active = handle != INVALID_HANDLE_VALUE;
    if (! active)
        handle = nullptr;
}

ScopedUndeletable::~ScopedUndeletable()
{
    if (handle != nullptr)
        CloseHandle (handle);
}

ScopedUndeletableFolderFiles::ScopedUndeletableFolderFiles (const juce::File& f) : folder (f)
{
    filesStay = true;
    files = folder.findChildFiles (juce::File::findFiles, true);
    active = ! files.isEmpty();
    for (const auto& file : files)
        active = file.setReadOnly (true) && active;
}

ScopedUndeletableFolderFiles::~ScopedUndeletableFolderFiles()
{
    for (const auto& file : files)
        file.setReadOnly (false);
}

ScopedTmpfs::ScopedTmpfs (const juce::File& folderIn, const char*, const char*) : folder (folderIn)
{
    folder.createDirectory();
    error = "Windows mounts no tmpfs";
}

ScopedTmpfs::~ScopedTmpfs() = default;

ScopedReadOnlyMount::ScopedReadOnlyMount (const juce::File& folderIn) : folder (folderIn) {}

ScopedReadOnlyMount::~ScopedReadOnlyMount() = default;

ScopedFileSizeLimit::ScopedFileSizeLimit (juce::int64) {}

ScopedFileSizeLimit::~ScopedFileSizeLimit() = default;

bool ScopedFileSizeLimit::available() { return false; }

FolderNameEvents::FolderNameEvents (const juce::File&) {}

FolderNameEvents::~FolderNameEvents() = default;

bool FolderNameEvents::available() { return false; }

std::vector<std::string> FolderNameEvents::take (const juce::String&) { return {}; }

} // namespace TazuTest
