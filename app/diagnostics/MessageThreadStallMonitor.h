#pragma once

#include <juce_events/juce_events.h>

#include <memory>

/** Measures how long the message thread keeps messages waiting, which is what an input
    event waits too. A thread of its own posts a timestamped message to the message thread
    (one at a time, the next one probeIntervalMs after the previous one ran) and records how
    long it waited before it ran. Once a second it logs the longest wait of that second
    ("Message thread: longest stall 12.3 ms"; a message still waiting counts with its wait so
    far), and when it stops the longest of its whole run ("Message thread: longest stall of
    the run 48.0 ms"). A stall is seen up to one probe interval late, so a wait reads at most
    that much shorter than the stall behind it.

    Threads: made, read and destroyed on the message thread (asserted). The probes run on the
    message thread and hand their waits to a state they share with the monitor's thread, so a
    probe that runs after the monitor went does no harm. The monitor's thread only posts,
    sleeps and logs: stopping joins it without waiting for the message thread, so the
    monitor can go while the message thread is stalled. */
class MessageThreadStallMonitor
{
public:
    /** The environment variable that turns the monitor on ("1"). */
    static constexpr const char* environmentVariable = "TAZU_STALL_REPORT";
    static constexpr int probeIntervalMs = 2;
    static constexpr int reportIntervalMs = 1000;

    /** A running monitor when the environment asks for one, otherwise nothing (no thread). */
    static std::unique_ptr<MessageThreadStallMonitor> startIfAsked();
    static bool isAskedFor();

    /** Starts the monitor's thread. */
    MessageThreadStallMonitor();
    /** Stops and joins the thread and logs the longest wait of the run. */
    ~MessageThreadStallMonitor();

    /** The longest wait the probes have met so far, in milliseconds. */
    double longestStallMs() const;

private:
    struct State;
    class Prober;

    std::shared_ptr<State> state;
    std::unique_ptr<Prober> prober;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadStallMonitor)
};
