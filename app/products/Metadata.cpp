#include "Metadata.h"

#include "ProductFolders.h"
#include "ProductLog.h"
#include "ProductManager.h"

#include <AppIdentity.h>
#include <BuildSettings.h>
#include <FileWrites.h>
#include <MultiplexedCurl.h>
#include <ServerLogin.h>

#include <memory>
#include <utility>

namespace
{
constexpr const char* appVersion = Tazu::AppIdentity::version;

bool isPlainFileName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && ! name.contains ("..") && ! name.containsAnyOf ("/\\:");
}

juce::String withoutParameters (const juce::URL& url)
{
    return url.toString (false).upToFirstOccurrenceOf ("?", false, false);
}

juce::File imagesFolder()
{
    return ProductFolders::applicationData().getChildFile ("cache/images");
}

/** A request thread: one multiplexed set of transfers over its own copy of a batch. Asking
    it to exit wakes the transfers, so they end at once. */
class RequestThread : public juce::Thread, private juce::Thread::Listener
{
public:
    RequestThread (const char* name, juce::Array<Metadata::Request> batchIn, Metadata::FileWriter writer)
        : juce::Thread (name), batch (std::move (batchIn)), writeFile (std::move (writer))
    {
        addListener (this);
    }

    ~RequestThread() override
    {
        stopThread (-1);
        removeListener (this);
    }

protected:
    /** Runs every request of the batch; completion is called for each finished transfer,
        on this thread, without the message-manager lock (see applyLocked). */
    void runBatch (const juce::String& userAgent,
                   const std::function<juce::String()>& headers,
                   juce::int64 maxReplyBytes,
                   const std::function<void (const Metadata::Request&, Tazu::MultiplexedCurl::Transfer&)>& completion)
    {
        Tazu::MultiplexedCurl curl (30);
        curl.maxReplyBytes = maxReplyBytes;
        if (userAgent.isNotEmpty())
            curl.userAgent = userAgent;
        curl.shouldAbort = [this]
        { return threadShouldExit(); };

        {
            const juce::ScopedLock sl (curlLock);
            running = &curl;
        }

        for (const auto& request : batch)
        {
            curl.addTransfer (
                request.url,
                [this, request, &completion] (Tazu::MultiplexedCurl::Transfer& transfer)
                {
                    if (transfer.finished && ! threadShouldExit())
                        completion (request, transfer);
                },
                headers ? headers() : juce::String());
        }

        if (! threadShouldExit())
            curl.run();

        const juce::ScopedLock sl (curlLock);
        running = nullptr;
    }

    /** Calls apply holding the message-manager lock, so that it may touch what the message
        thread owns; false, having called nothing, when this thread is asked to exit while it
        waits for the lock. Keep file and other slow work out of apply: the message thread
        is stopped while it runs. */
    bool applyLocked (const std::function<void()>& apply)
    {
        const juce::MessageManagerLock lock (this);
        if (! lock.lockWasGained())
            return false;
        apply();
        return true;
    }

    /** Writes a reply to its target, creating the folder; a failure is logged. Without the
        message-manager lock. */
    void writeReply (const juce::File& target, const std::vector<char>& data) const
    {
        jassert (! juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager());
        // The icon and details threads make their folders under one cache folder at once.
        Tazu::createFolders (target.getParentDirectory());
        if (! writeFile (target, data.data(), data.size()))
            productlog::write ("Write failed: " + target.getFullPathName(), productlog::error);
    }

    juce::Array<Metadata::Request> batch;

private:
    void exitSignalSent() override
    {
        const juce::ScopedLock sl (curlLock);
        if (running != nullptr)
            running->wakeUp();
    }

    const Metadata::FileWriter writeFile;
    juce::CriticalSection curlLock;
    Tazu::MultiplexedCurl* running = nullptr;
};
} // namespace

//==============================================================================
class Metadata::IconRequestThread : public RequestThread
{
public:
    IconRequestThread (juce::Array<Request> requests, FileWriter writer)
        : RequestThread ("IconRequestThread", std::move (requests), std::move (writer))
    {
    }

    void run() override
    {
        runBatch (juce::String (Tazu::AppIdentity::userAgent), {}, Tazu::ReplyLimits::logo, [this] (const Request& request, Tazu::MultiplexedCurl::Transfer& transfer)
                  {
                      if (! transfer.ok)
                      {
                          productlog::write ("Failed to download: " + transfer.errorText + " " + withoutParameters (request.url), productlog::error);
                          return;
                      }
                      writeReply (request.target, transfer.data);
                      // The views' icon loader relies on the lock for its map and pool.
                      if (request.onDone)
                          applyLocked (request.onDone); });
    }
};

class Metadata::JsonRequestThread : public RequestThread
{
public:
    JsonRequestThread (ProductManager& managerIn, Tazu::ServerLogin& loginIn, juce::Array<Request> requests, FileWriter writer)
        : RequestThread ("JsonRequestThread", std::move (requests), std::move (writer)), manager (managerIn), serverLogin (loginIn)
    {
    }

    void run() override
    {
        runBatch (
            {}, [this]
            { return serverLogin.getCookieHeader(); },
            Tazu::ReplyLimits::details,
            [this] (const Request& request, Tazu::MultiplexedCurl::Transfer& transfer)
            {
                // A reply for a product that left the table is dropped, neither written nor
                // finishing its task; the table is read under the lock before and after the
                // write, which runs without it.
                const auto id = request.productId;
                bool present = false;
                juce::String name;
                applyLocked ([&]
                             {
                                 present = manager.hasProduct (id);
                                 if (present)
                                     name = manager.getProduct (id).info.displayName; });
                if (! present || threadShouldExit())
                    return;

                const bool received = transfer.ok && ! transfer.data.empty();
                if (received)
                {
                    writeReply (request.target, transfer.data);
                }
                else
                {
                    productlog::write ("Failed to download json for: " + name, productlog::error);
                }

                applyLocked ([&]
                             {
                                 if (! manager.hasProduct (id))
                                     return;
                                 if (received)
                                 {
                                     const auto& product = manager.getProduct (id);
                                     manager.updateFileList (product);
                                     // The request's task ends; the check's begins before, so
                                     // the start-up tasks never fall to none in between.
                                     manager.verifyProduct (id, false, false, std::make_shared<ProductManager::PendingTask> (manager));
                                 }
                                 manager.pendingTaskFinished (request.load); });
            });
    }

private:
    ProductManager& manager;
    Tazu::ServerLogin& serverLogin;
};

/** Reads the revision of each product's cached details, off the message thread, and hands
    them to the message thread in slices, so that no message holds it for long. The scan's
    pending task ends after its last slice is applied, or when the scan is dropped. */
class Metadata::CacheScanThread : public juce::Thread
{
public:
    CacheScanThread (Metadata& owner, std::vector<int> idsIn, ProductManager::PendingTask taskIn)
        : juce::Thread ("CacheScanThread"), metadata (&owner), ids (std::move (idsIn)), task (std::move (taskIn))
    {
    }

    ~CacheScanThread() override { stopThread (-1); }

    void run() override
    {
        std::vector<ScannedCache> slice;
        for (size_t i = 0; i < ids.size(); ++i)
        {
            if (threadShouldExit())
                return;
            slice.push_back ({ ids[i], readCachedLastModification (ProductManager::getCachedFileList (ids[i])) });
            const bool last = i + 1 == ids.size();
            if (slice.size() >= sliceSize || last)
                post (std::exchange (slice, {}), last);
        }
    }

private:
    // Each product of a slice costs the message thread a look at its folder and a queued job.
    static constexpr size_t sliceSize = 100;

    void post (std::vector<ScannedCache> scanned, bool last)
    {
        std::shared_ptr<ProductManager::PendingTask> finishing;
        if (last)
            finishing = std::make_shared<ProductManager::PendingTask> (std::move (task));
        juce::MessageManager::callAsync ([weak = metadata, scanned = std::move (scanned), finishing]
                                         {
                                             if (auto* owner = weak.get())
                                                 owner->applyCacheScan (scanned);
                                             if (finishing != nullptr)
                                                 finishing->finish(); });
    }

    const juce::WeakReference<Metadata> metadata; // made on the message thread, read there only
    const std::vector<int> ids;
    ProductManager::PendingTask task;
};

//==============================================================================
juce::File Metadata::LogoCache::file() const
{
    return imagesFolder().getChildFile (name);
}

Metadata::Metadata (ProductManager& managerIn, Tazu::ServerLogin& loginIn)
    : manager (managerIn), serverLogin (loginIn), writeFile ([] (const juce::File& target, const void* data, size_t size)
                                                             { return Tazu::writeDataInPlace (target, data, size); })
{
}

void Metadata::setFileWriter (FileWriter writer)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (writer != nullptr);
    writeFile = std::move (writer);
}

Metadata::~Metadata()
{
    cancelPendingUpdate();
    for (auto* thread : threads)
        thread->signalThreadShouldExit();
    // Last to first; each waits for its thread, whose transfers and lock attempt give up.
    for (int i = threads.size(); --i >= 0;)
    {
        threads[i]->stopThread (-1);
        threads.remove (i);
    }
}

std::optional<Metadata::LogoCache> Metadata::getLogoCache (const std::string& logo)
{
    const auto link = juce::String::fromUTF8 (logo.c_str());
    auto last = link.fromLastOccurrenceOf ("/", false, false);
    if (! last.endsWithIgnoreCase (".svg"))
        last = last.contains ("_") ? last.fromFirstOccurrenceOf ("_", false, false) : juce::String();

    const auto extension = last.contains (".") ? last.fromLastOccurrenceOf (".", true, false) : last;
    const auto base = last.contains ("_") ? last.upToLastOccurrenceOf ("_", false, false) : last;

    auto stampText = last.contains ("_") ? last.fromLastOccurrenceOf ("_", false, false) : last;
    if (stampText.contains ("."))
        stampText = stampText.upToLastOccurrenceOf (".", false, false);
    juce::int64 stamp = 0;
    for (auto c : stampText)
    {
        if (! juce::CharacterFunctions::isDigit (c))
            break;
        stamp = stamp * 10 + (c - '0');
    }

    const auto name = base + extension;
    if (! isPlainFileName (name))
        return std::nullopt;
    return LogoCache { name, stamp };
}

std::string Metadata::readCachedLastModification (const juce::File& cacheFile)
{
    juce::MemoryBlock bytes;
    if (! cacheFile.loadFileAsData (bytes) || bytes.isEmpty())
        return {};

    const std::string_view text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    const std::string_view key = "last_modification";
    auto pos = text.find (key);
    if (pos == std::string_view::npos)
        return {};
    pos += key.size();
    if (pos < text.size() && text[pos] == '"')
        ++pos; // the key's closing quote
    const auto open = text.find ('"', pos);
    if (open == std::string_view::npos)
        return {};
    const auto close = text.find ('"', open + 1);
    if (close == std::string_view::npos)
        return {};
    return std::string (text.substr (open + 1, close - open - 1));
}

void Metadata::requestIcon (const std::string& logo, std::function<void()> onDone)
{
    if (logo.empty())
        return;

    const auto cache = getLogoCache (logo);
    if (! cache.has_value())
        return;

    const auto file = cache->file();
    const auto cachedSeconds = file.exists() ? file.getLastModificationTime().toMilliseconds() / 1000 : 0;
    if (cachedSeconds >= cache->stamp)
        return;

    auto link = juce::String::fromUTF8 (logo.c_str());
    if (link.startsWith ("/"))
        link = Tazu::BuildSettings::serviceBaseUrl() + link;

    iconRequests.add ({ 0, juce::URL (link), file, std::move (onDone), 0 });
    triggerAsyncUpdate();
}

bool Metadata::requestJson (const product::Instance& product)
{
    const auto id = product.info.id;
    const auto cacheFile = ProductManager::getCachedFileList (id);

    const auto cached = readCachedLastModification (cacheFile);
    if (! cached.empty() && cached == product.info.lastModification)
        return true;

    queueDetailsRequest (id);
    return false;
}

void Metadata::queueDetailsRequest (int productId)
{
    const auto load = manager.addPendingTask();
    const auto url = Tazu::BuildSettings::serviceBaseUrl() + "/products/list/" + Tazu::AppIdentity::platformKey + "/" + juce::String (productId) + ".json";
    jsonRequests.add ({ productId, juce::URL (url), ProductManager::getCachedFileList (productId), {}, load });
    triggerAsyncUpdate();
}

void Metadata::requestProductJson (int productId)
{
    if (! manager.hasProduct (productId) || requested.count (productId) != 0)
        return;
    requested.insert (productId);

    const auto& product = manager.getProduct (productId);
    if (requestJson (product))
    {
        manager.updateFileList (product);
        manager.verifyProduct (productId, false, false, std::make_shared<ProductManager::PendingTask> (manager));
    }
}

void Metadata::requestAllProductJson()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto primaries = manager.getPrimaryProductIds();
    std::vector<int> order;
    std::set<int> taken;
    const auto take = [&] (int id)
    {
        if (requested.count (id) == 0 && taken.insert (id).second)
            order.push_back (id);
    };
    for (const auto id : primaries)
    {
        const auto& info = manager.getProduct (id);
        if (! info.verifiedAgainst.empty() && info.verifiedAgainst != info.info.lastModification)
            take (id);
    }
    for (const auto id : primaries)
        take (id);

    if (order.empty())
        return;
    auto* thread = threads.add (new CacheScanThread (*this, std::move (order), ProductManager::PendingTask (manager)));
    thread->startThread (juce::Thread::Priority::low);
}

void Metadata::applyCacheScan (const std::vector<ScannedCache>& slice)
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (const auto& scanned : slice)
    {
        // Asked for one by one meanwhile, or gone from the table: already done or not needed.
        if (! manager.hasProduct (scanned.productId) || requested.count (scanned.productId) != 0)
            continue;
        requested.insert (scanned.productId);

        const auto& product = manager.getProduct (scanned.productId);
        if (! scanned.cached.empty() && scanned.cached == product.info.lastModification)
        {
            // The check holds a start-up task of its own, so the scan's end never lets the
            // tasks fall to none before the statuses are known.
            manager.updateFileList (product);
            manager.verifyProduct (scanned.productId, false, false, std::make_shared<ProductManager::PendingTask> (manager));
        }
        else
        {
            queueDetailsRequest (scanned.productId);
        }
    }
}

void Metadata::handleAsyncUpdate()
{
    if (! iconRequests.isEmpty())
    {
        auto* thread = threads.add (new IconRequestThread (iconRequests, writeFile));
        thread->startThread (juce::Thread::Priority::low);
        iconRequests.clear();
    }
    if (! jsonRequests.isEmpty())
    {
        auto* thread = threads.add (new JsonRequestThread (manager, serverLogin, jsonRequests, writeFile));
        thread->startThread (juce::Thread::Priority::low);
        jsonRequests.clear();
    }
}
