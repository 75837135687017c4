#include "MessageThreadStallMonitor.h"

#include <Logging.h>

#include <algorithm>
#include <mutex>

namespace
{
double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

void logStall (const juce::String& what, double ms)
{
    Tazu::Logging::logMessage ("Message thread: " + what + " " + juce::String (ms, 1) + " ms", Tazu::LogLevel::INFO);
}
} // namespace

/** What the probes, the monitor's thread and the monitor share; kept alive by whichever of
    them goes last. Every member under the lock. */
struct MessageThreadStallMonitor::State
{
    std::mutex lock;
    bool waiting = false; // a probe was posted and has not run yet
    double postedAt = 0;
    double longestOfPeriod = 0;
    double longestOfRun = 0;

    /** Message thread: a probe ran after waiting since postedAt. */
    void probeRan (double posted)
    {
        const auto wait = nowMs() - posted;
        const std::lock_guard<std::mutex> sl (lock);
        waiting = false;
        longestOfPeriod = std::max (longestOfPeriod, wait);
        longestOfRun = std::max (longestOfRun, wait);
    }

    /** The longest wait so far counted with the wait of a probe still waiting. */
    double withWaiting (double longest, double now) const
    {
        return waiting ? std::max (longest, now - postedAt) : longest;
    }
};

/** The monitor's thread: posts the probes and writes the reports. */
class MessageThreadStallMonitor::Prober : public juce::Thread
{
public:
    explicit Prober (std::shared_ptr<State> s) : juce::Thread ("StallMonitor"), state (std::move (s)) {}

    void run() override
    {
        auto nextReport = nowMs() + reportIntervalMs;
        while (! threadShouldExit())
        {
            postProbeUnlessOneWaits();
            wait (probeIntervalMs);

            const auto now = nowMs();
            if (now < nextReport)
                continue;
            double longest = 0;
            {
                const std::lock_guard<std::mutex> sl (state->lock);
                longest = state->withWaiting (state->longestOfPeriod, now);
                state->longestOfPeriod = 0;
            }
            logStall ("longest stall", longest);
            nextReport = std::max (nextReport + reportIntervalMs, now + 1.0);
        }
    }

private:
    void postProbeUnlessOneWaits()
    {
        double posted = 0;
        {
            const std::lock_guard<std::mutex> sl (state->lock);
            if (state->waiting)
                return;
            state->waiting = true;
            posted = state->postedAt = nowMs();
        }
        const auto delivered = juce::MessageManager::callAsync ([s = state, posted]
                                                                { s->probeRan (posted); });
        if (! delivered) // no message manager any more: nothing will run it
        {
            const std::lock_guard<std::mutex> sl (state->lock);
            state->waiting = false;
        }
    }

    std::shared_ptr<State> state;
};

bool MessageThreadStallMonitor::isAskedFor()
{
    return juce::SystemStats::getEnvironmentVariable (environmentVariable, {}) == "1";
}

std::unique_ptr<MessageThreadStallMonitor> MessageThreadStallMonitor::startIfAsked()
{
    if (! isAskedFor())
        return nullptr;
    return std::make_unique<MessageThreadStallMonitor>();
}

MessageThreadStallMonitor::MessageThreadStallMonitor()
    : state (std::make_shared<State>()),
      prober (std::make_unique<Prober> (state))
{
    JUCE_ASSERT_MESSAGE_THREAD
    prober->startThread();
}

MessageThreadStallMonitor::~MessageThreadStallMonitor()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The thread wakes from its pause at once and never waits for the message thread, so
    // this returns while a probe still waits for the message thread (which is this one).
    prober->signalThreadShouldExit();
    prober->notify();
    prober->stopThread (-1);
    logStall ("longest stall of the run", longestStallMs());
}

double MessageThreadStallMonitor::longestStallMs() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::lock_guard<std::mutex> sl (state->lock);
    return state->withWaiting (state->longestOfRun, nowMs());
}
