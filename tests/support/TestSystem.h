#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace TazuTest
{
/** The few facts about the running system that tests check or need; one source per system. */

/** The root of a drive this system does not have ("/nowhere" where one tree holds every
    drive, a free drive letter on Windows). */
juce::String missingDriveRoot();

/** Whether files carry POSIX mode bits (not on Windows, where access lists hold the rights). */
bool hasPosixModes();

/** Why mode checks are skipped where there are no POSIX mode bits. */
extern const char* const withoutPosixModes;

/** The permission bits (mode & 0777) of a file or folder, 0 when it cannot be read or the
    system has no mode bits. */
unsigned posixModeOf (const juce::File& file);

/** Peak resident memory of this process so far, in bytes. */
juce::int64 peakMemoryBytes();

/** Makes a symbolic link at `link` that leads to `target` (a file or folder); false when
    it was not made. */
bool makeSymbolicLink (const juce::File& target, const juce::File& link);

/** Whether this process can make symbolic links (Windows needs the right or developer
    mode; Wine makes none). */
bool canMakeSymbolicLinks();

/** Why link cases are skipped where links cannot be made. */
extern const char* const withoutSymbolicLinks;

/** Whether this process runs as the system's superuser (never on Windows). */
bool runsAsRoot();

/** Whether the process with that id still runs, and ends it at once. */
bool processIsRunning (int pid);
void killProcess (int pid);

/** Sets a file's permission bits; false where there are none. */
bool setPosixMode (const juce::File& file, unsigned mode);

/** Root only: acts as the user "nobody" (65534) until becomeRootAgain(). */
bool becomeNobody();
bool becomeRootAgain();

/** Makes a named pipe (FIFO) at the path; false where there are none. */
bool makeFifo (const juce::File& file);

/** Opens the FIFO's writing end once a reader waits at it, which lets that reader go on,
    and closes it. Gives up after the time-out, so a reader that never comes cannot hang a
    test. */
bool releaseFifoReader (const juce::File& fifo, int timeoutMs);

/** The ids of this process's threads, the main thread's first; empty where threads
    cannot be seen (Windows). */
std::vector<int> threadIds();

/** Whether the thread waits on a lock or a condition now (Linux: it sits in a futex
    wait). Where threads cannot be seen (Windows): true, so a caller waits for an event
    before this one too. */
bool threadWaitsOnALock (int threadId);

/** A file this user cannot delete while the object lives: on Linux the immutable flag
    (as root, who may delete anything else) or a read-only parent folder; on Windows the
    file held open without sharing its deletion. */
class ScopedUndeletable
{
public:
    explicit ScopedUndeletable (const juce::File& file);
    ~ScopedUndeletable();
    ScopedUndeletable (const ScopedUndeletable&) = delete;
    ScopedUndeletable& operator= (const ScopedUndeletable&) = delete;

    bool active = false;

private:
    juce::File file;
    void* handle = nullptr;
    bool immutable = false;
};

/** The files below a folder made impossible to delete for the object's lifetime: the folder
    replaced by a file where a path below a file fails to delete (ENOTDIR); on Windows, where
    such a path is only missing, each of its files made read-only, which deletion refuses.
    `filesStay`: the files are still there once the object is gone (Windows). */
class ScopedUndeletableFolderFiles
{
public:
    explicit ScopedUndeletableFolderFiles (const juce::File& folder);
    ~ScopedUndeletableFolderFiles();
    ScopedUndeletableFolderFiles (const ScopedUndeletableFolderFiles&) = delete;
    ScopedUndeletableFolderFiles& operator= (const ScopedUndeletableFolderFiles&) = delete;

    bool active = false, filesStay = false;

private:
    juce::File folder;
    juce::Array<juce::File> files;
};

/** A tmpfs mounted on a folder (made when missing) for the object's lifetime; Linux as
    root only, never on Windows. `error` says why it was not mounted. */
class ScopedTmpfs
{
public:
    ScopedTmpfs (const juce::File& folder, const char* options, const char* source = "tmpfs");
    ~ScopedTmpfs();
    ScopedTmpfs (const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator= (const ScopedTmpfs&) = delete;

    bool mounted = false;
    juce::String error;

private:
    juce::File folder;
};

/** A read-only bind mount of a folder over itself, in this process's mount namespace
    (Linux as root only). */
class ScopedReadOnlyMount
{
public:
    explicit ScopedReadOnlyMount (const juce::File& folder);
    ~ScopedReadOnlyMount();
    ScopedReadOnlyMount (const ScopedReadOnlyMount&) = delete;
    ScopedReadOnlyMount& operator= (const ScopedReadOnlyMount&) = delete;

    bool mounted = false, readOnly = false;

private:
    juce::File folder;
};

/** A limit on the size of the files this process writes (writes beyond fail), for the
    object's lifetime; `active` is false where there is no such limit (Windows). */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (juce::int64 bytes);
    ~ScopedFileSizeLimit();
    static bool available();
    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

    bool active = false;

private:
    juce::int64 saved[2] {};
    void (*savedHandler) (int) = nullptr;
};

/** What happened to names in one folder since the object was made (inotify on Linux, the
    folder's change notifications on Windows; `available()` is false where there is no such
    record). */
class FolderNameEvents
{
public:
    explicit FolderNameEvents (const juce::File& folder);
    ~FolderNameEvents();
    FolderNameEvents (const FolderNameEvents&) = delete;
    FolderNameEvents& operator= (const FolderNameEvents&) = delete;

    static bool available();
    bool ok() const { return fd >= 0; }

    /** The events recorded so far for that name: "create", "modify" and "moved in". */
    std::vector<std::string> take (const juce::String& name);

private:
    int fd = -1;
    void* watch = nullptr; // Windows: the folder's handle and its read in flight
};
} // namespace TazuTest
