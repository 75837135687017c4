#pragma once

#include <WorkerPool.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class ProductManager;
class Metadata;

/** Renders every product's card icon in six variants from the cached logo files.

    One worker thread (a single-thread pool at low priority) reads the cached logo and
    renders the variants; the results reach the message thread through callAsync behind a
    weak reference, where the entry is stored and the listeners are told.

    Destruction never waits longer than shutdownWaitMs on the message thread: a job still
    running then (a decode cannot be interrupted) keeps the worker, which is released once
    the job has ended; the job reaches nothing of the loader but its weak reference.

    Memory: a catalogue holds thousands of products in dozens of views, and every view has
    a card for each of its products. So cards ask for their icons when they are first drawn
    (requestIcon, batched), and the images of a loader whose view has been hidden are
    released once more than keptHiddenLoaders views were hidden after it (the entries stay;
    the cards ask again when drawn). The halos are kept at a quarter of their resolution:
    they are blurred by 60 pixels and drawn scaled, so the detail is not missed.

    Threads: construction, destruction, getIcon, loadIconAsync, the listeners and every
    delivery belong to the message thread. Metadata's download thread calls the download
    callback while it holds the message-manager lock. The worker reads only the product
    table (hasProduct) and the cache file and renders into images of its own; it never
    touches the map. No thread is ever killed: a job gives up when told to exit, also while
    it waits for the message-manager lock. */
class GUI_IconLoader : private juce::AsyncUpdater
{
public:
    /** The rendered variants of one product's logo. */
    struct Icon
    {
        bool requested = false; // a download or load was asked for and no download answered yet
        bool loaded = false; // the variants were delivered at least once
        juce::Image base; // the logo as read (software image)
        juce::Image contrast; // contrast raised (hover)
        juce::Image grey; // grey, tinted and faded (product not present)
        juce::Image greyBright; // grey brightened (hover over a product not present)
        juce::Image glow; // blurred halo of base, 120 pixels wider and higher
        juce::Image greyGlow; // blurred halo of grey, 120 pixels wider and higher
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void iconLoaded (int productId) {}
    };

    static constexpr int svgSize = 216; // SVG logos are rasterised at this square size
    static constexpr int glowMargin = 60; // the halo's margin on every side
    static constexpr int glowBlurRadius = 60;
    static constexpr float contrastAmount = 20.0f;
    static constexpr float greyAlpha = 0.66f;
    static constexpr float greyBrightBrightness = 10.0f;
    static constexpr float greyBrightContrast = 20.0f;
    static constexpr int shutdownWaitMs = 10; // how long removing the jobs waits for the running one
    static constexpr int haloScale = 4; // halos are stored at 1 / haloScale of their size
    static constexpr int keptHiddenLoaders = 2; // hidden views whose images stay

    GUI_IconLoader (ProductManager& productManager, Metadata& metadata);
    ~GUI_IconLoader() override;

    /** The entry of a product, or a shared empty one; never creates an entry. */
    const Icon& getIcon (int productId) const;

    /** Asks Metadata for the logo (and the product's details) and queues a load job. */
    void loadIconAsync (int productId);

    /** loadIconAsync for a product whose entry is not requested, on the next message-loop
        turn together with the other requests of this turn; safe to call while painting. */
    void requestIcon (int productId);

    /** Whether the view of this loader is shown. Hiding it puts the loader at the front of
        the hidden ones; the images of the loaders beyond keptHiddenLoaders are released. */
    void setShown (bool isShown);

    /** Drops every entry's images and pending jobs; the entries become not requested. */
    void releaseImages();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Removes every queued job, asking the running one to stop and waiting for it at most
        shutdownWaitMs. The owner calls it before it destroys the loader. */
    void removeAllJobs();

    /** The cached logo file of a logo link, through Metadata's one naming rule; none for a
        link that gives no plain file name (no logo). Any thread. */
    static std::optional<juce::File> getCacheFile (const std::string& logoLink);

    /** Reads a cached logo: SVG rasterised to svgSize x svgSize, other formats decoded.
        A null image when missing or unreadable. While the SVG rasteriser waits for the
        message-manager lock it gives up when job (may be null) is told to exit. Any thread. */
    static juce::Image readLogo (const juce::File& file, juce::ThreadPoolJob* job = nullptr);

    /** The six variants of an image (all null for a null image). Any thread. */
    static Icon renderVariants (const juce::Image& image);

    /** Jobs queued or running on the worker (tests). Message thread. */
    int getNumPendingJobs() const;

    /** Workers of destroyed loaders whose job was still running (a long decode): each is
        released on the message thread once its job ended, or at shutdown. Message thread. */
    static int getNumRetiredWorkers();

    using LogoReader = std::function<juce::Image (const juce::File&, juce::ThreadPoolJob*)>;
    /** Tests: the load jobs read logos through reader (readLogo when empty). Set it while
        no job runs. */
    static void setLogoReaderForTesting (LogoReader reader);

private:
    class LoadJob;

    void handleAsyncUpdate() override;
    void deliver (int productId, Icon rendered);
    void queueLoadJob (int productId);

    ProductManager& productManager;
    Metadata& metadata;
    std::unique_ptr<Tazu::WorkerPool> pool;
    juce::ListenerList<Listener> listeners;
    std::unordered_map<int, Icon> icons;
    std::vector<int> pendingRequests;
    int releases = 0; // times the images were released; older jobs and downloads load nothing

    JUCE_DECLARE_WEAK_REFERENCEABLE (GUI_IconLoader)
    JUCE_DECLARE_NON_COPYABLE (GUI_IconLoader)
};
