/*
 * Gives the tests their Windows side of system questions and tricks: links, processes, files that
 * resist deletion, and a record of what happens to names in a folder. Helpers for things that
 * exist only on POSIX systems return fixed answers and touch nothing. The scoped types take effect
 * in their constructor and undo it in their destructor, so the protection lasts as long as the
 * object. FolderNameEvents owns a FolderWatch behind an untyped pointer; its constructor starts
 * the record, and take drains it up to a marker file it creates itself.
 */
#include "TestSystem.h"

#include <windows.h>

// After windows.h, which it needs.
#include <psapi.h>

#include <memory>

namespace TazuTest
{

bool hasPosixModes() { return false; }

juce::String missingDriveRoot()
{
    // Bit 0 stands for A:, so the loop tests bit 25 for Z: first and goes down to bit 3 for D:. A:
    // to C: are not offered even when free, and with D: to Z: all in use the result is an empty
    // string.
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
    // The call checks this size, so it has to be filled in beforehand. The figure is the peak of
    // physical memory in use, not of memory reserved, and 0 stands for a failed query.
    counters.cb = sizeof (counters);
    return GetProcessMemoryInfo (GetCurrentProcess(), &counters, sizeof (counters)) ? (juce::int64) counters.PeakWorkingSetSize : 0;
}

bool makeSymbolicLink (const juce::File& target, const juce::File& link)
{
    // Windows separates links to files from links to folders, so the target's kind is looked up
    // now: a target that does not exist yet gets a file link. The second flag lets a process
    // without the link privilege succeed in developer mode.
    const auto flags = (target.isDirectory() ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (! CreateSymbolicLinkW (link.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(), flags))
        return false;
    // Some systems answer success and make nothing.
    const auto attributes = GetFileAttributesW (link.getFullPathName().toWideCharPointer());
    // The attributes are those of the link itself, not of its target, so the reparse bit tells a
    // real link from an ordinary file or a copy.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool canMakeSymbolicLinks()
{
    // Probed once, on the first call; later calls return the kept answer.
    static const bool can = []
    {
        const auto folder = juce::File::createTempFile ("links");
        const auto target = folder.getChildFile ("target");
        // createTempFile only picks a free name, so the folder has to be made first. The chain
        // stops at the first failure, and the folder is removed in either case.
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
    // Waiting needs no more than this right. A process that may not be opened counts as not
    // running, just like one that does not exist.
    const auto process = OpenProcess (SYNCHRONIZE, FALSE, (DWORD) pid);
    if (process == nullptr)
        return false;
    // A process that has ended can still be opened while someone holds a handle to it. Its handle
    // is signalled from then on, so only a time-out of the zero-length wait means that it runs.
    const bool running = WaitForSingleObject (process, 0) == WAIT_TIMEOUT;
    CloseHandle (process);
    return running;
}

void killProcess (int pid)
{
    if (const auto process = OpenProcess (PROCESS_TERMINATE, FALSE, (DWORD) pid))
    {
        // Termination is only requested here and may finish after the return; processIsRunning
        // tells when it has. The ended process reports exit code 1.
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
    // The failure value is turned into null, so the destructor has a single case to test. The lock
    // holds exactly as long as this handle stays open.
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
    // The call stands before "&& active", so the remaining files are still made read-only after
    // one has failed. Windows refuses to delete a file with this attribute.
    for (const auto& file : files)
        active = file.setReadOnly (true) && active;
}

ScopedUndeletableFolderFiles::~ScopedUndeletableFolderFiles()
{
    // Without this the test's own clean-up could not delete the files.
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

namespace
{
    /** The folder opened for change notifications, one read always in flight (the system
        keeps what happens between two reads). */
    struct FolderWatch
    {
        HANDLE folder = INVALID_HANDLE_VALUE;
        // The system writes to this structure and to the buffer while a read is pending, so a
        // FolderWatch must stay at its address until that read has ended.
        OVERLAPPED overlapped {};
        alignas (DWORD) char buffer[64 * 1024];
        juce::File path;
        std::vector<std::pair<juce::String, DWORD>> seen; // name, FILE_ACTION_*
        bool overflowed = false;

        bool read()
        {
            ResetEvent (overlapped.hEvent);
            return ReadDirectoryChangesW (folder, buffer, sizeof (buffer), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE, nullptr, &overlapped, nullptr);
        }

        /** Collects notifications until the marker's arrives (every earlier one has then
            arrived too); false when it did not come within the time-out. */
        bool collectUntil (const juce::String& marker)
        {
            for (;;)
            {
                // The 20 seconds apply to one wait, not to the whole collection.
                if (WaitForSingleObject (overlapped.hEvent, 20000) != WAIT_OBJECT_0)
                    return false;
                DWORD bytes = 0;
                if (! GetOverlappedResult (folder, &overlapped, &bytes, FALSE))
                    return false;
                // A successful read of zero bytes means that more happened than the buffer could
                // hold and the details are lost. The flag is not cleared again.
                overflowed = overflowed || bytes == 0;
                bool found = false;
                for (DWORD at = 0; bytes > 0;)
                {
                    const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*> (buffer + at);
                    // The name has no terminator and its length is in bytes: 16 bytes are 8
                    // characters.
                    const juce::String name (record->FileName, (size_t) (record->FileNameLength / sizeof (WCHAR)));
                    seen.emplace_back (name, record->Action);
                    found = found || (name == marker && record->Action == FILE_ACTION_ADDED);
                    if (record->NextEntryOffset == 0)
                        break;
                    at += record->NextEntryOffset;
                }
                // The records have been copied to seen, so the buffer can be reused. The next read
                // starts even when the marker was found, which keeps the recording going for a
                // later take.
                if (! read())
                    return false;
                if (found)
                    return true;
            }
        }

        ~FolderWatch()
        {
            if (folder != INVALID_HANDLE_VALUE)
            {
                // Cancelling only asks for the end of the read. The wait after it makes sure that
                // the system has let go of the buffer before the memory is freed.
                CancelIoEx (folder, &overlapped);
                DWORD bytes = 0;
                GetOverlappedResult (folder, &overlapped, &bytes, TRUE);
                CloseHandle (folder);
            }
            if (overlapped.hEvent != nullptr)
                CloseHandle (overlapped.hEvent);
        }
    };
} // namespace

FolderNameEvents::FolderNameEvents (const juce::File& folder)
{
    auto w = std::make_unique<FolderWatch>();
    w->path = folder;
    w->overlapped.hEvent = CreateEventW (nullptr, TRUE, FALSE, nullptr);
    // A folder can only be opened with backup semantics. Sharing deletion as well keeps the watch
    // from hindering what the tests do in it.
    w->folder = CreateFileW (folder.getFullPathName().toWideCharPointer(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    // The watch is kept only with its first read under way, so changes made after the constructor
    // are on record. Otherwise w cleans up and take reports that there is no record.
    if (w->overlapped.hEvent != nullptr && w->folder != INVALID_HANDLE_VALUE && w->read())
    {
        fd = 0;
        watch = w.release();
    }
}

FolderNameEvents::~FolderNameEvents() { delete static_cast<FolderWatch*> (watch); }

bool FolderNameEvents::available() { return true; }

std::vector<std::string> FolderNameEvents::take (const juce::String& name)
{
    std::vector<std::string> events;
    auto* w = static_cast<FolderWatch*> (watch);
    if (w == nullptr)
        return { "no record of the folder" };

    // Notifications come after the change: a marker made now is seen once every earlier one was.
    static int markers = 0;
    // The counter is shared by all watches, so no marker name comes twice in one process.
    const auto marker = w->path.getChildFile ("~name-events-end-" + juce::String (++markers));
    const bool complete = marker.create() && w->collectUntil (marker.getFileName());
    // Deleted after the collection, so this removal turns up in a later take, where the comparison
    // of names drops it.
    marker.deleteFile();

    for (const auto& [seenName, action] : w->seen)
    {
        if (seenName != name)
            continue;
        // Removals and the old names of renamed files are left out of the answer.
        if (action == FILE_ACTION_ADDED)
            events.push_back ("create");
        else if (action == FILE_ACTION_MODIFIED)
            events.push_back ("modify");
        else if (action == FILE_ACTION_RENAMED_NEW_NAME)
            events.push_back ("moved in");
    }
    w->seen.clear();
    // What was collected is still returned, but with an extra entry, so a comparison with an exact
    // list of events fails instead of passing on half a record.
    if (! complete)
        events.push_back ("(the record ended before the end marker)");
    if (w->overflowed)
        events.push_back ("(the record overflowed)");
    return events;
}

} // namespace TazuTest
