#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Tazu
{
/** A two-way pipe between the application and its elevated instance. On Linux two FIFOs
    in a private folder (0700) that only the creating user can reach; on Windows the named
    pipe "\\.\pipe\" + name, one instance, local clients only, its access list naming the
    creating user alone, and the other side checks that the pipe's server runs as its own
    user. Reads return what has
    arrived (up to the buffer size) and notice when the other side has gone; writes
    have a time-out and never raise SIGPIPE.
    One thread at a time per object. */
class SessionPipe
{
public:
    ~SessionPipe();

    /** The creating side: makes a private folder in parentFolder holding the FIFOs of
        the name. nullptr on failure. */
    static std::unique_ptr<SessionPipe> create (const juce::File& parentFolder, const juce::String& name);

    /** The other side: opens the pipe at the path that create() reported. The folder
        and both FIFOs must belong to expectedOwner and be closed to everyone else (Windows:
        the pipe's server must run as this process's user); otherwise nullptr and error
        says why. */
    static std::unique_ptr<SessionPipe> connect (const juce::String& pipePath, juce::uint32 expectedOwner, juce::String& error);

    /** Full path naming the pipe, for the other side's command line. */
    juce::String getPath() const { return path; }

    /** Bytes read (> 0), 0 when the time passed (negative: no limit), -1 when the
        other side has closed or the pipe failed. */
    int read (void* buffer, int maxBytes, int timeoutMs);

    /** True when every byte was written within the time. */
    bool writeAll (const void* data, size_t size, int timeoutMs);

    void close();

private:
    SessionPipe() = default;
    bool openWriteEnd();
    bool waitForOtherSide (int timeoutMs); // Windows: the creator's wait for the other side

    bool connected = false; // Windows: the other side has opened the pipe

    juce::String path;
    juce::File folder;
    bool isCreator = false;
    int readFd = -1, writeFd = -1; // Windows: the pipe's handle in readFd

    JUCE_DECLARE_NON_COPYABLE (SessionPipe)
};
} // namespace Tazu
