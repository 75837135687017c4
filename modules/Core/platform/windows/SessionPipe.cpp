/*
 * Carries bytes between two processes of the same Windows user over one duplex named pipe. The
 * creating side makes the pipe and takes its client lazily, in the first wait, read or write; the
 * opening side counts as connected once it has checked which user serves the pipe. Reads, writes
 * and the wait for a client are overlapped calls that go through one helper, which applies the
 * time limit. A single handle, kept as an int slot, serves both directions until it is closed.
 */
#include "SessionPipe.h"

#include "WindowsText.h"

#include <aclapi.h>

#include <vector>

namespace Tazu
{
namespace
{
    const juce::String pipePrefix ("\\\\.\\pipe\\");

    // The SID pointer inside the result points into the same buffer, so the vector must outlive
    // every use of sidOf(). Empty on failure, which sidOf() turns into a null SID.
    std::vector<unsigned char> tokenUser (HANDLE process)
    {
        std::vector<unsigned char> data;
        HANDLE token = nullptr;
        if (! OpenProcessToken (process, TOKEN_QUERY, &token))
            return data;
        DWORD size = 0;
        // Fails on purpose: with no buffer it only reports the size needed.
        GetTokenInformation (token, TokenUser, nullptr, 0, &size);
        data.resize (size);
        if (size == 0 || ! GetTokenInformation (token, TokenUser, data.data(), size, &size))
            data.clear();
        CloseHandle (token);
        return data;
    }

    PSID sidOf (std::vector<unsigned char>& user)
    {
        return user.empty() ? nullptr : reinterpret_cast<TOKEN_USER*> (user.data())->User.Sid;
    }

    /** Runs one overlapped call and waits for it within the time (negative: no limit). A
        call still pending at the end is cancelled, and what it did before is kept. */
    template <typename Start>
    bool completeOverlapped (HANDLE pipe, int timeoutMs, DWORD& transferred, DWORD& error, Start&& start)
    {
        // Manual reset, so the event stays set after the wait below and GetOverlappedResult can
        // wait on it again.
        windows::OwnedHandle event (CreateEventW (nullptr, TRUE, FALSE, nullptr));
        OVERLAPPED overlapped {};
        overlapped.hEvent = event.handle;
        transferred = 0;

        if (start (overlapped))
        {
            error = ERROR_SUCCESS;
            return GetOverlappedResult (pipe, &overlapped, &transferred, FALSE) != FALSE;
        }
        error = GetLastError();
        if (error != ERROR_IO_PENDING)
            return false;

        const auto waited = WaitForSingleObject (event.handle, timeoutMs < 0 ? INFINITE : (DWORD) timeoutMs);
        // The call may still finish before the cancellation reaches it, so the outcome is taken
        // from GetOverlappedResult and not from the timeout.
        if (waited != WAIT_OBJECT_0)
            CancelIoEx (pipe, &overlapped);
        // Waits for the cancellation too: the structure must outlive the call.
        const bool done = GetOverlappedResult (pipe, &overlapped, &transferred, TRUE) != FALSE;
        // A call that was really cancelled ends with ERROR_OPERATION_ABORTED, by which read()
        // tells a timeout from a broken pipe.
        error = done ? ERROR_SUCCESS : GetLastError();
        return done;
    }
} // namespace

SessionPipe::~SessionPipe()
{
    close();
}

std::unique_ptr<SessionPipe> SessionPipe::create (const juce::File&, const juce::String& name)
{
    // The name becomes the last part of the pipe path, so separators are refused before anything
    // is created.
    if (name.isEmpty() || name.containsAnyOf ("/\\") || name.startsWithChar ('.'))
        return nullptr;

    // Only this user (elevated or not) may open it.
    auto user = tokenUser (GetCurrentProcess());
    if (sidOf (user) == nullptr)
        return nullptr;
    EXPLICIT_ACCESSW entry {};
    entry.grfAccessPermissions = GENERIC_READ | GENERIC_WRITE | SYNCHRONIZE;
    entry.grfAccessMode = SET_ACCESS;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_USER;
    entry.Trustee.ptstrName = static_cast<LPWSTR> (sidOf (user));
    PACL acl = nullptr;
    // With no old list to merge, the new one holds this single entry, and a user without an entry
    // is denied. The SID still lies in the user buffer here.
    if (SetEntriesInAclW (1, &entry, nullptr, &acl) != ERROR_SUCCESS)
        return nullptr;
    SECURITY_DESCRIPTOR descriptor {};
    InitializeSecurityDescriptor (&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl (&descriptor, TRUE, acl, FALSE);
    SECURITY_ATTRIBUTES attributes { sizeof (attributes), &descriptor, FALSE };

    std::unique_ptr<SessionPipe> pipe (new SessionPipe());
    pipe->isCreator = true;
    pipe->path = pipePrefix + name;
    // The first-instance flag makes the call fail when the name is already taken, instead of
    // joining another process's pipe, and the limit of 1 allows one client at a time.
    const auto handle = CreateNamedPipeW (windows::wide (pipe->path).c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 4096, 4096, 0, &attributes);
    // The pipe object has its own copy of the security descriptor by now, so the list can go
    // whether or not the creation succeeded.
    LocalFree (acl);
    pipe->readFd = windows::toSlot (handle);
    if (pipe->readFd < 0)
        return nullptr;
    return pipe;
}

std::unique_ptr<SessionPipe> SessionPipe::connect (const juce::String& pipePath, juce::uint32, juce::String& error)
{
    // Taken before the prefix is checked, but used only if the check below passes: "\\.\pipe\abc"
    // gives "abc", while "\\.\pipe\a\b" is refused for its inner backslash.
    const auto name = pipePath.substring (pipePrefix.length());
    if (! pipePath.startsWith (pipePrefix) || name.isEmpty() || name.containsAnyOf ("/\\"))
    {
        error = "not a local pipe name";
        return nullptr;
    }

    // The identification level lets the server learn who the client is but not act as that user,
    // which matters because the server's own user is checked only after opening.
    windows::OwnedHandle handle (CreateFileW (windows::wide (pipePath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    if (! handle)
    {
        error = "cannot open " + pipePath + ": error " + juce::String ((int) GetLastError());
        return nullptr;
    }

    // The pipe must be served by a process of our own user.
    ULONG serverId = 0;
    if (! GetNamedPipeServerProcessId (handle.handle, &serverId))
    {
        error = "pipe server unknown: " + pipePath;
        return nullptr;
    }
    windows::OwnedHandle server (OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverId));
    // If the server process cannot be opened, the empty buffer gives a null SID and the connection
    // is refused below.
    auto serverUser = server ? tokenUser (server.handle) : std::vector<unsigned char>();
    auto ownUser = tokenUser (GetCurrentProcess());
    if (sidOf (serverUser) == nullptr || sidOf (ownUser) == nullptr || ! EqualSid (sidOf (serverUser), sidOf (ownUser)))
    {
        error = "pipe served by another user: " + pipePath;
        return nullptr;
    }

    std::unique_ptr<SessionPipe> pipe (new SessionPipe());
    pipe->path = pipePath;
    // Ownership moves to the new object, whose close() ends the handle; without release() it would
    // be closed on return.
    pipe->readFd = windows::toSlot (handle.release());
    pipe->connected = true;
    return pipe;
}

// Opens nothing, as the one handle already writes: it only tells whether the other side is there.
bool SessionPipe::openWriteEnd()
{
    return readFd >= 0 && connected;
}

bool SessionPipe::waitForOtherSide (int timeoutMs)
{
    if (connected)
        return true;
    if (readFd < 0 || ! isCreator)
        return false;

    const auto pipe = windows::fromSlot (readFd);
    DWORD ignored = 0, error = 0;
    // A client that opened the pipe before this call is reported as ERROR_PIPE_CONNECTED, which is
    // a success here. After a timeout the wait is cancelled and a later call can start a new one.
    if (completeOverlapped (pipe, timeoutMs, ignored, error, [pipe] (OVERLAPPED& o)
                            { return ConnectNamedPipe (pipe, &o) != FALSE; })
        || error == ERROR_PIPE_CONNECTED)
        connected = true;
    return connected;
}

// Answers the number of bytes read, 0 when nothing came in time, and -1 when the pipe is closed or
// broken or the arguments are unusable.
int SessionPipe::read (void* buffer, int maxBytes, int timeoutMs)
{
    if (readFd < 0 || maxBytes <= 0)
        return -1;

    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    if (! waitForOtherSide (timeoutMs))
        return ! isCreator ? -1 : 0;

    const auto pipe = windows::fromSlot (readFd);
    // Waiting for the client uses up the same limit: of 500 ms, a client that took 200 leaves 300
    // for the read.
    const int wait = timeoutMs < 0 ? -1 : juce::jmax (0, (int) (end - juce::Time::getMillisecondCounterHiRes()));
    DWORD got = 0, error = 0;
    const bool done = completeOverlapped (pipe, wait, got, error, [pipe, buffer, maxBytes] (OVERLAPPED& o)
                                          { return ReadFile (pipe, buffer, (DWORD) maxBytes, nullptr, &o) != FALSE; });
    // Checked before the outcome, so bytes that arrived just as the read was cancelled are not
    // lost.
    if (got > 0)
        return (int) got;
    if (done)
        return -1; // a read of nothing: the other side has closed
    return error == ERROR_OPERATION_ABORTED ? 0 : -1;
}

bool SessionPipe::writeAll (const void* data, size_t size, int timeoutMs)
{
    if (readFd < 0 || ! waitForOtherSide (timeoutMs))
        return false;

    const auto pipe = windows::fromSlot (readFd);
    const auto* bytes = static_cast<const char*> (data);
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (size > 0)
    {
        const int wait = juce::jmax (0, (int) (end - juce::Time::getMillisecondCounterHiRes()));
        const auto chunk = (DWORD) juce::jmin (size, (size_t) 65536);
        DWORD written = 0, error = 0;
        // The result is ignored on purpose: the count decides, since a cancelled write may have
        // sent part of its chunk.
        completeOverlapped (pipe, wait, written, error, [pipe, bytes, chunk] (OVERLAPPED& o)
                            { return WriteFile (pipe, bytes, chunk, nullptr, &o) != FALSE; });
        if (written == 0)
            return false;
        // Goes on after what was really sent: 100000 bytes go as 65536 and then 34464 if each
        // chunk is taken whole.
        bytes += written;
        size -= written;
    }
    return true;
}

void SessionPipe::close()
{
    if (readFd >= 0)
    {
        const auto pipe = windows::fromSlot (readFd);
        // Only the creating side may disconnect, and only after the flush, because disconnecting
        // discards what the client has not read yet.
        if (isCreator && connected)
        {
            FlushFileBuffers (pipe); // the other side reads the last line before the pipe goes
            DisconnectNamedPipe (pipe);
        }
        CloseHandle (pipe);
    }
    // Makes a second close() harmless, such as the destructor's after an explicit one.
    readFd = writeFd = -1;
    connected = false;
    isCreator = false;
}
} // namespace Tazu
