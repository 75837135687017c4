#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{
/** A named manual-reset event. On Windows the kernel event "Global\" + name, shared by
    every session (the folder plays no part there; TAZU_EVENT_SCOPE, set by test sandboxes,
    puts the names below a scope of their own). On Linux it is shared by all processes of the user: the event is set
    while a marker file of its name exists in the event folder and the process that
    set it still holds the marker's lock, so a sender that died never leaves it set.
    Names map to safe file names: no name can reach outside the event folder.
    One thread at a time per object. */
class NamedEvent
{
public:
    explicit NamedEvent (const juce::String& name, const juce::File& folder = defaultFolder());
    ~NamedEvent(); // resets the event when this object set it

    bool isValid() const { return valid; }

    /** Sets the event; true when it is set. */
    bool set();

    /** Resets the event if this object set it. */
    void reset();

    /** Hands the event this object set to a holder of its own, which keeps it set for
        the time given and then resets it, even when this process ends first; this object
        no longer holds it. False, with nothing changed, when no holder can be made.
        Linux: a forked process keeps the marker's lock. Windows: this program started
        again, inheriting no handle, which opens the event by name, resets it and ends
        before main. */
    bool keepSetFor (int milliseconds);

    /** True while some live process holds the event set. */
    bool isSet() const;

    /** The runtime folder's "tazu-events" (private to the user). */
    static juce::File defaultFolder();

    /** File name of a notification name: letters, digits, "-", "_" and inner dots
        kept, every other byte as %XX; long names shortened with a hash. */
    static juce::String fileNameFor (const juce::String& name);

    /** True when the marker file at the path is held by a live setter. */
    static bool isMarkerLive (const juce::File& marker);

    juce::File getMarkerFile() const { return marker; }

private:
    juce::File folder, marker;
    juce::String eventName; // Windows: the holder opens the event by it
    bool valid = false;
    int lockFd = -1;
    juce::uint64 markerInode = 0;

    JUCE_DECLARE_NON_COPYABLE (NamedEvent)
};

/** Waits for a NamedEvent to be set, or for its own stop signal (which resets
    itself when a wait returns on it). wait() from one thread, stop() from any. */
class NamedEventWaiter
{
public:
    explicit NamedEventWaiter (const juce::String& name, const juce::File& folder = NamedEvent::defaultFolder());
    ~NamedEventWaiter();

    bool isValid() const { return valid; }

    enum class Result
    {
        set,
        stopped,
        timedOut,
        failed
    };

    /** Until the event is set or stop() is called; a negative time-out waits without limit. */
    Result waitForEventOrStop (int timeoutMs = -1);

    /** Until stop() is called (true) or the time passes (false). */
    bool waitForStop (int timeoutMs);

    /** After waitForEventOrStop() returned set: until the setting it saw has ended (false),
        or stop() is called or the wait fails (true). On Linux a new setting of the event
        (by another setter) counts as the end of the one seen. */
    bool waitForResetOrStop();

    void stop();

private:
    juce::File marker;
    bool valid = false;
    int watchFd = -1, stopFd = -1;
    juce::uint64 seenSetting = 0;

    bool consumeStop();
    JUCE_DECLARE_NON_COPYABLE (NamedEventWaiter)
};
} // namespace Tazu
