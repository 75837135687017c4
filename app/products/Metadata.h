#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class ProductManager;

namespace Tazu
{
class ServerLogin;
}

namespace product
{
struct Instance;
}

/** Fetches and caches, on demand, the products' logos ("cache/images/") and details
    ("cache/products/" + id + ".json" in the application data folder).
    Threads: every operation runs on the message thread, which owns the request arrays,
    requested and threads. Each request thread works on its own copy of one batch: it
    writes the replies without the message-manager lock, so a slow disk never stalls the
    message thread, and takes the lock only to read the product table and for the
    callbacks (onDone, the product manager's), in the form that gives up when the thread
    is asked to exit, so the destructor never waits on a blocked thread. */
class Metadata : public juce::AsyncUpdater
{
public:
    struct Request
    {
        int productId = 0; // 0 for a logo
        juce::URL url;
        juce::File target;
        std::function<void()> onDone;
        int load = 0; // the catalogue load whose pending task a details request holds
    };

    /** Where a logo link is cached: a plain file name in "cache/images/" and the link's stamp
        (seconds since 1970). */
    struct LogoCache
    {
        juce::String name;
        juce::int64 stamp = 0;
        juce::File file() const;
    };

    /** Replaces a cache file's content with a downloaded reply; true when it was written.
        Called on the request threads; tests replace it to watch the writes. */
    using FileWriter = std::function<bool (const juce::File& target, const void* data, size_t size)>;

    Metadata (ProductManager& manager, Tazu::ServerLogin& serverLogin);
    ~Metadata() override;

    void requestIcon (const std::string& logo, std::function<void()> onDone);
    /** True when the cached details are current; otherwise a request is queued. */
    bool requestJson (const product::Instance& product);
    void requestProductJson (int productId);
    /** The details of every primary product not asked for yet, the ones changed since their
        last check first. The cached files are read on a thread of their own and answered in
        slices of messages; the whole scan counts as one pending task of the catalogue load
        until its last slice is applied (the unattended batch waits for the count). */
    void requestAllProductJson();
    void clearRequested() { requested.clear(); }

    void handleAsyncUpdate() override;

    /** The writer of the request threads started from now on. Message thread. */
    void setFileWriter (FileWriter writer);

    /** The cache entry of a logo link; none when the link yields no plain file name (empty,
        with "/", "\", ":" or "..", or "." or ".."): such a logo is neither fetched nor loaded.
        Any thread; the views' icon loader uses the same rule. */
    static std::optional<LogoCache> getLogoCache (const std::string& logo);

    /** The value of last_modification in a cached details file, found by a text scan;
        empty when there is none. Any thread; the file is read, not mapped, so a request
        thread writing it meanwhile cannot fault the reader. */
    static std::string readCachedLastModification (const juce::File& cacheFile);

private:
    class IconRequestThread;
    class JsonRequestThread;
    class CacheScanThread;

    /** A product and the revision its cached details name (empty: none). */
    struct ScannedCache
    {
        int productId = 0;
        std::string cached;
    };

    /** One slice of a scan, on the message thread. */
    void applyCacheScan (const std::vector<ScannedCache>& slice);
    /** Queues the details request of a product whose cache is not current. */
    void queueDetailsRequest (int productId);

    ProductManager& manager;
    Tazu::ServerLogin& serverLogin;
    juce::Array<Request> iconRequests;
    juce::Array<Request> jsonRequests;
    std::set<int> requested;
    juce::OwnedArray<juce::Thread> threads;
    FileWriter writeFile;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Metadata)
    JUCE_DECLARE_NON_COPYABLE (Metadata)
};
