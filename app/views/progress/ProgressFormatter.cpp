/*
 * Turns the manager's queue figures into display texts and passes them to the subscribed views.
 * Progress reports only raise a flag that the next timer tick turns into an update, while a queue
 * size change updates at once and starts or stops the timer. Each tick then samples the speed from
 * a fresh reading. An update whose figures moved too little since the last accepted one keeps the
 * old texts. Callbacks run synchronously and may destroy subscribers or the formatter itself, so
 * the code after them checks a weak reference first.
 */
#include "ProgressFormatter.h"

#include "AppBehaviour.h"

#include <SystemProbes.h>

#include <cmath>
#include <vector>

namespace
{
/** A byte count with its unit: formatSize leaves the unit of plain bytes blank. */
juce::String sizeText (juce::int64 bytes)
{
    const auto text = formatSize (bytes, 1000, 2, false);
    return text.endsWithChar (' ') ? text + "B" : text;
}
} // namespace

ProgressFormatter::ProgressFormatter (ProductManager& managerIn, AppBehaviour& behaviourIn) : manager (managerIn), behaviour (behaviourIn)
{
    manager.addListener (this);
}

ProgressFormatter::~ProgressFormatter()
{
    stopTimer();
    manager.removeListener (this);
}

//==============================================================================
ProgressFormatter::Readings ProgressFormatter::read() const
{
    if (reader)
        return reader();

    Readings r;
    r.queueSize = manager.getQueueSize();
    r.queuePaused = manager.isQueuePaused();
    r.bytesPerSecond = manager.getDownloadSpeed();
    r.batchStartMs = manager.batchStartMs;
    // An empty queue keeps the default totals; the manager is asked for them only when something
    // is queued.
    if (r.queueSize > 0)
        r.totals = manager.getDownloadTotals();
    return r;
}

void ProgressFormatter::update()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto r = read();
    const int n = r.queueSize;

    if (n <= 0)
    {
        // The speed text is left alone here: sampleSpeed resets it on its next reading of an empty
        // queue.
        downloadedText.clear();
        totalText.clear();
        percentText.clear();
        remainingText.clear();
        progress = 0.0;
        lastQueueSize = 0;
        downloadedBytes = totalBytes = 0;
        callListeners();
        return;
    }

    if (r.batchStartMs != batchStartSeenMs)
    {
        // A new batch: nothing of the last one's speed or estimate carries over.
        if (batchStartSeenMs != 0)
        {
            // Zero also tells sampleSpeed that there is no earlier sample, so the new batch starts
            // from its first raw speed.
            smoothedSpeed = 0.0;
            speedText = "-";
            smoothedRemaining = 0.0;
        }
        batchStartSeenMs = r.batchStartMs;
    }

    // One queued product follows its bytes, the figure shown beside the percentage and
    // on its card; a longer queue follows its completed files.
    const auto& totals = r.totals;
    double fraction = 0.0;
    if (n == 1)
        fraction = totals.totalBytes > 0 ? (double) totals.downloadedBytes / (double) totals.totalBytes : 0.0;
    else
        fraction = totals.files > 0 ? (double) totals.completedFiles / (double) totals.files : 0.0;
    fraction = juce::jlimit (0.0, 1.0, fraction);

    // A total that arrives (a file list read) is news even when nothing was downloaded.
    if (fraction - progress < minProgressStep && n <= lastQueueSize
        && totals.downloadedBytes <= downloadedBytes + minByteStep && totals.totalBytes == totalBytes)
    {
        // Too small a step to show. The stored progress and byte count stay as they are, so small
        // steps add up until they pass a limit: from 0.5000, 0.5004 is held back but 0.5011 is
        // not. If only the queue became shorter, the views are still called, with the old texts.
        if (n == lastQueueSize)
            return;
        lastQueueSize = n;
        callListeners();
        return;
    }

    lastQueueSize = n;
    downloadedBytes = totals.downloadedBytes;
    totalBytes = totals.totalBytes;
    progress = fraction;

    percentText = formatPercent (fraction);
    // Before a file list arrived there is nothing to count: no sizes rather than zeros.
    downloadedText = totalBytes > 0 ? sizeText (downloadedBytes) : juce::String();
    totalText = totalBytes > 0 ? sizeText (totalBytes) : juce::String();
    updateRemaining (r);
    callListeners();
}

void ProgressFormatter::updateRemaining (const Readings& r)
{
    // Assumes the rest arrives at the batch's average rate: 300 MB of 1200 MB after 60 s leaves
    // 900 * 60 / 300 = 180 s.
    const auto now = behaviour.now().toMilliseconds();
    const double elapsed = (double) (now - r.batchStartMs) / 1000.0;

    if (elapsed < warmUpSeconds)
    {
        remainingText = "...";
        return;
    }

    // Byte counts as unsigned numbers: more downloaded than listed gives a huge estimate.
    const auto left = (juce::uint64) totalBytes - (juce::uint64) downloadedBytes;
    const double remaining = (double) left * juce::jmax (elapsed, 1.0) / (double) (juce::uint64) downloadedBytes;

    // The order matters when nothing has been downloaded: bytes left divided by zero is infinite
    // and ends here, while zero by zero is not a number, fails this comparison and is caught by
    // the next branch.
    if (remaining >= 86400.0)
        remainingText = "...";
    else if (std::isnan (remaining) || remaining < 0.001)
        remainingText = "---";
    else if (remaining < 60.0)
        remainingText = "< 1 min";
    else
    {
        // Each update moves 2% of the way to the new estimate: from 300 s towards 400 s it goes to
        // 302 s.
        smoothedRemaining += remainingSmoothing * (remaining - smoothedRemaining);
        remainingText = formatRemainingTime (smoothedRemaining).replace (" 1 minutes", " 1 minute");
    }
}

void ProgressFormatter::tick()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (progressPending)
    {
        // Cleared before the update, so that a report raised by a callback during it stays pending
        // for the next tick.
        progressPending = false;
        update();
    }
    sampleSpeed (read());
}

void ProgressFormatter::sampleSpeed (const Readings& r)
{
    if (r.queueSize <= 0 || r.queuePaused)
    {
        // A pause drops the average, so that after resuming the speed starts from a fresh sample
        // instead of creeping up from the old one.
        smoothedSpeed = 0.0;
        speedText = "-";
        return;
    }

    const double raw = r.bytesPerSecond * 0.000001;
    // The first sample is taken whole, later ones by 5% of the difference: at 10 MB/s, a raw 20
    // gives 10.5.
    smoothedSpeed = smoothedSpeed == 0.0 ? raw : smoothedSpeed + speedSmoothing * (raw - smoothedSpeed);
    speedText = formatSpeed (smoothedSpeed);
}

void ProgressFormatter::timerCallback() { tick(); }

void ProgressFormatter::progressChanged (int)
{
    // However many reports come in, the texts are recomputed for them at most once per tick.
    progressPending = true;
    if (! isTimerRunning())
        startTimer (timerPeriodMs);
}

void ProgressFormatter::queueSizeChanged (int size)
{
    // The update runs the subscribers' callbacks, and one of them may delete this formatter; the
    // timer must not be touched after that.
    juce::WeakReference<ProgressFormatter> self (this);
    update();
    if (self == nullptr)
        return;
    if (size >= 1 && ! isTimerRunning())
        startTimer (timerPeriodMs);
    else if (size <= 0 && isTimerRunning())
        stopTimer();
}

//==============================================================================
void ProgressFormatter::callListeners()
{
    // A callback may remove others (a view destroyed by it): those are skipped, never called.
    std::vector<void*> keys;
    // The keys are copied because a callback may add or erase entries, which could invalidate an
    // iterator over the map.
    keys.reserve (listeners.size());
    for (const auto& entry : listeners)
        keys.push_back (entry.first);

    juce::WeakReference<ProgressFormatter> self (this);
    for (auto* key : keys)
    {
        auto it = listeners.find (key);
        if (it == listeners.end() || ! it->second)
            continue;
        // Called through a copy: the callback may erase or replace its own map entry, which would
        // destroy the function while it runs.
        auto callback = it->second;
        callback();
        if (self == nullptr)
            return;
    }
}

ProgressFormatter::Subscription ProgressFormatter::subscribe (void* key, std::function<void()> callback)
{
    JUCE_ASSERT_MESSAGE_THREAD
    listeners[key] = std::move (callback);
    return Subscription (*this, key);
}

void ProgressFormatter::unsubscribe (void* key)
{
    JUCE_ASSERT_MESSAGE_THREAD
    listeners.erase (key);
}

ProgressFormatter::Subscription::Subscription (ProgressFormatter& ownerIn, void* keyIn) : owner (&ownerIn), key (keyIn) {}

ProgressFormatter::Subscription::Subscription (Subscription&& other) noexcept : owner (other.owner), key (other.key)
{
    // The source is emptied so that its destructor does not remove the callback that now belongs
    // to this token.
    other.owner = nullptr;
    other.key = nullptr;
}

ProgressFormatter::Subscription& ProgressFormatter::Subscription::operator= (Subscription&& other) noexcept
{
    if (this != &other)
    {
        reset();
        owner = other.owner;
        key = other.key;
        other.owner = nullptr;
        other.key = nullptr;
    }
    return *this;
}

ProgressFormatter::Subscription::~Subscription() { reset(); }

void ProgressFormatter::Subscription::reset()
{
    // The owner is held weakly, so a token that outlives the formatter finds null here and has
    // nothing to remove.
    if (auto* formatter = owner.get())
        formatter->unsubscribe (key);
    owner = nullptr;
    key = nullptr;
}

//==============================================================================
juce::String ProgressFormatter::formatRemainingTime (double s)
{
    if (s >= 3600.0)
    {
        // Whole hours are split off and the rest is cut to minutes: 7500 s gives 2 hours and 300
        // s, so "2 hour 5 minutes".
        const auto h = (juce::int64) (s / 3600.0);
        const double m = s - 3600.0 * (double) h;
        const juce::String minutes = m > 60.0 ? juce::String ((juce::int64) (m / 60.0)) + " minutes" : juce::String ("1 minute");
        return h == 1 ? "1 hour " + minutes : juce::String (h) + " hour " + minutes;
    }
    if (s > 60.0)
        return juce::String ((juce::int64) (s / 60.0)) + " minutes";
    return "1 minute";
}

juce::String ProgressFormatter::formatPercent (double fraction)
{
    // Cut to tenths; the small allowance keeps 0.29 (289.99999... thousandths) at 29.0.
    const auto tenths = (juce::int64) (juce::jlimit (0.0, 1.0, fraction) * 1000.0 + 1.0e-7);
    return juce::String ((double) tenths * 0.1, 1) + "%";
}

juce::String ProgressFormatter::formatSpeed (double v)
{
    // Infinite and NaN rates must stop here, as they cannot be rounded to an integer below. Rates
    // under 1 KB/s also show as a dash.
    if (! std::isfinite (v) || v < 0.001)
        return "-";
    if (v >= 10.0)
        return juce::String (juce::roundToInt (v)) + " MB/s";
    if (v >= 1.0)
        return juce::String (v, 1) + " MB/s";
    const double k = v * 1000.0;
    if (k >= 10.0)
        return juce::String (juce::roundToInt (k)) + " KB/s";
    return juce::String (k, 1) + " KB/s";
}

void ProgressFormatter::setReaderForTesting (Reader newReader) { reader = std::move (newReader); }
