#pragma once

#include "products/ProductManager.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>

class AppBehaviour;

/** Turns the download queue into the texts of every progress display: speed, percentage,
    bytes downloaded, bytes in total and remaining time. It listens to the ProductManager,
    recomputes on progress and queue changes, smooths speed and remaining time and calls
    the views that subscribed. A queue of one product shows the share of its bytes (what
    its card shows too), a longer queue the share of its completed files. Each batch starts
    without speed or estimate; sizes appear once a file list has given a total.

    Subscribers (the sidebar's queue button, the queue header, the expansions header) hold
    a Subscription, keyed by their own address; when called back they read the public text
    fields, progress and lastQueueSize directly. A Subscription removes its callback when it
    is destroyed, so a view that has gone is never called.

    Message thread only: the manager calls its listeners there, the timer fires there and
    the views read the texts there. */
class ProgressFormatter : private juce::Timer,
                          private ProductManager::Listener
{
public:
    /** The manager's numbers the formatter reads at each recomputation. */
    struct Readings
    {
        int queueSize = 0;
        ProductManager::DownloadTotals totals;
        juce::int64 batchStartMs = 0;
        bool queuePaused = false;
        double bytesPerSecond = 0.0;
    };

    using Reader = std::function<Readings()>;

    static constexpr int timerPeriodMs = 250;
    static constexpr double minProgressStep = 0.001;
    static constexpr juce::int64 minByteStep = 100000;
    static constexpr double remainingSmoothing = 0.02;
    static constexpr double speedSmoothing = 0.05;
    static constexpr double warmUpSeconds = 5.0;

    /** Registers with the manager; the destructor unregisters. The times come from
        behaviour's clock. */
    ProgressFormatter (ProductManager& manager, AppBehaviour& behaviour);
    ~ProgressFormatter() override;

    /** Recomputes the texts and calls the subscribers when something changed. */
    void update();

    /** One step of the 250 ms timer: a pending progress report recomputes the texts, then
        the speed is sampled. Tests call it directly. */
    void tick();

    /** Whether the 250 ms timer runs. */
    bool isTicking() const { return isTimerRunning(); }

    //==============================================================================
    /** Removes its callback when destroyed; movable, never copied. */
    class Subscription
    {
    public:
        Subscription() = default;
        Subscription (Subscription&& other) noexcept;
        Subscription& operator= (Subscription&& other) noexcept;
        ~Subscription();

        /** Removes the callback now (also done by the destructor). */
        void reset();

    private:
        friend class ProgressFormatter;
        Subscription (ProgressFormatter& owner, void* key);

        juce::WeakReference<ProgressFormatter> owner;
        void* key = nullptr;
        JUCE_DECLARE_NON_COPYABLE (Subscription)
    };

    /** Adds (or replaces) the callback under key; keep the token as long as the callback
        may run, typically as a member of the view that passes `this` as key. */
    [[nodiscard]] Subscription subscribe (void* key, std::function<void()> callback);

    /** Removes the callback under key, if any. */
    void unsubscribe (void* key);

    //==============================================================================
    /** "1 hour 5 minutes", "2 hour 1 minute", "12 minutes", "1 minute" ... */
    static juce::String formatRemainingTime (double seconds);

    /** The fraction as a percentage cut to tenths: 0.12345 gives "12.3%". */
    static juce::String formatPercent (double fraction);

    /** The speed text of a rate in MB/s (1 MB = 1,000,000 bytes): "13 MB/s", "2.3 MB/s",
        "500 KB/s", "4.0 KB/s", "-". */
    static juce::String formatSpeed (double megabytesPerSecond);

    //==============================================================================
    // Seam for tests
    void setReaderForTesting (Reader newReader);

    //==============================================================================
    // The texts and numbers the views read
    double smoothedRemaining = 0.0;
    juce::String downloadedText;
    juce::String totalText;
    juce::String percentText;
    juce::String remainingText;
    juce::String speedText;
    double progress = 0.0;
    int lastQueueSize = 0;
    bool progressPending = false;
    juce::int64 downloadedBytes = 0;
    juce::int64 totalBytes = 0;
    double smoothedSpeed = 0.0;

private:
    void timerCallback() override;
    void progressChanged (int productId) override;
    void queueSizeChanged (int size) override;

    void callListeners();
    Readings read() const;
    void updateRemaining (const Readings& readings);
    void sampleSpeed (const Readings& readings);

    ProductManager& manager;
    AppBehaviour& behaviour;
    Reader reader;
    std::map<void*, std::function<void()>> listeners;
    juce::int64 batchStartSeenMs = 0; // the batch the smoothed values belong to

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProgressFormatter)
    JUCE_DECLARE_NON_COPYABLE (ProgressFormatter)
};
