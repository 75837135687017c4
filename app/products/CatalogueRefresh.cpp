/*
 * Brings the product catalogue from the service into the ProductManager's tables. refreshProducts
 * sends the request, a generalPool job parses the reply, and applyCatalogue passes the result to
 * loadCatalogue on the message thread. Each asynchronous step carries the catalogueLoad number it
 * started with; reset() raises that number when it clears the tables, so late results of an
 * earlier load are dropped. A load ends for the listeners in productsChanged, or in
 * catalogueFailed when the request or the reading fails.
 */
#include "ProductManager.h"

#include "CatalogueReader.h"
#include "ProductLog.h"
#include "ProductManagerInternal.h"
#include "WelkoMigrations.h"

#include <BuildSettings.h>
#include <JsonText.h>
#include <ServerLogin.h>
#include <Utf8Text.h>

#include <memory>
#include <optional>

namespace
{
juce::CriticalSection readerLock;
std::function<product::Catalogue (const juce::String&)> testReader;

// The reply text read into a catalogue; any thread. What is wrong with it is logged: an
// unusable reply still ends the load (as an empty catalogue), but never silently.
product::Catalogue readCatalogueReply (const juce::String& replyText)
{
    // The reader is copied under the lock and called outside it, so a long read does not hold up
    // setCatalogueReaderForTesting.
    std::function<product::Catalogue (const juce::String&)> reader;
    {
        const juce::ScopedLock lock (readerLock);
        reader = testReader;
    }
    if (reader)
        return reader (replyText);

    juce::var document;
    juce::String syntaxError;
    if (! Tazu::parseJson (replyText, document, &syntaxError))
        productlog::write ("Error parsing product data: the reply is not complete JSON (" + syntaxError + ")",
                           productlog::error);
    else if (const auto problem = catalogueShapeProblem (document); problem.isNotEmpty())
        productlog::write ("Error parsing product data: " + problem
                               + (document.getDynamicObject() != nullptr ? "; those parts are left out" : ""),
                           productlog::error);
    // Reached after a logged problem too: an object with one member of the wrong type still yields
    // its other members.
    return parseCatalogue (document);
}
} // namespace

void ProductManager::reset()
{
    checkMessageThread ("reset");
    downloadManager.cancelAllDownloads();
    downloadSpeed = 0.0;
    removeAllJobs (5000);

    // The table is cleared below: a job that is still running after the time-out would be
    // left with dangling references, so wait for it.
    if (generalPool.getNumJobs() + downloadPool.getNumJobs() + installerPool.getNumJobs() > 0)
    {
        productlog::write ("Waiting for background jobs to stop", productlog::warn);
        // The negative time-out means no limit, so reset() does not go on to clear the tables
        // while a job still uses them.
        removeAllJobs (-1);
    }

    // Nothing may refer to a product of the old table once it is cleared.
    {
        const juce::ScopedLock lock (queueLock);
        queue.clear();
        sendQueueSizeChange (0);
    }

    // These tables are cleared without a lock; that relies on the pools having been emptied above
    // and on this being the message thread.
    completedDownloads.clear();
    deferredAutoDownloads.clear();
    families.clear();
    noFamilies = false;
    familiesWithoutContent.clear();
    placeholders.clear();
    products.clear();
    productIds.clear();

    // Start-up tasks of the old catalogue no longer count.
    pendingTasks = 0;
    // If a request went out under load 3, the number is now 4 and its reply, still carrying 3, is
    // ignored.
    ++catalogueLoad;
    catalogueRead = false;

    // Clearing the placeholders removed the base ones as well, so they are put back before the
    // listeners look at the manager.
    setBasePlaceholders();
    callListeners ([] (Listener& l)
                   { l.productsChanged(); });
}

// Requests the owned products, expired ones included; the outcome arrives in the callback. Tables
// of an earlier load are not cleared here, that is the work of reset().
void ProductManager::refreshProducts()
{
    checkMessageThread ("refreshProducts");
    const auto url = Tazu::BuildSettings::serviceBaseUrl() + "/products/owned/?includeExpired=1";

    serverLogin.serverGet (
        url,
        [weak = juce::WeakReference<ProductManager> (this), load = catalogueLoad] (Tazu::DownloadManager::DownloadResult result)
        {
            // The manager may be gone by the time the reply comes. The load number is compared
            // before the outcome, so a failed request of an earlier load reports nothing either.
            auto* manager = weak.get();
            if (manager != nullptr && manager->catalogueLoad != load)
                return; // the reply of an earlier load
            if (manager != nullptr && ! result.ok)
                manager->catalogueRequestFailed (result);
            if (manager == nullptr || ! result.ok)
                return;
            manager->readCatalogueReplyAside (std::move (result.data));
        },
        Tazu::ReplyLimits::catalogue);
}

void ProductManager::catalogueRequestFailed (const Tazu::DownloadManager::DownloadResult& result)
{
    checkMessageThread ("catalogueRequestFailed");
    // The service answers a request with a session it no longer knows with 403 (401 elsewhere).
    const bool sessionExpired = result.httpCode == 401 || result.httpCode == 403;
    // The first case that fits gives the reason: a 403 reads as an expired session even when
    // lastError has text, a 500 without such text becomes "HTTP Error 500", and no code at all
    // means no reply.
    juce::String reason;
    if (sessionExpired)
        reason = "the session has expired (HTTP " + juce::String (result.httpCode) + ")";
    else if (result.lastError.isNotEmpty())
        reason = result.lastError;
    else if (result.httpCode > 0)
        reason = "HTTP Error " + juce::String (result.httpCode);
    else
        reason = "no reply from the service";

    productlog::write ("Product catalog request failed: " + reason, productlog::error);
    callListeners ([&] (Listener& l)
                   { l.catalogueFailed (reason, sessionExpired); });
}

void ProductManager::readCatalogueReplyAside (juce::MemoryBlock reply)
{
    checkMessageThread ("readCatalogueReplyAside");
    // Shared, so that copying the job's lambda does not copy the whole reply.
    auto text = std::make_shared<juce::MemoryBlock> (std::move (reply));
    generalPool.addJob ([weak = juce::WeakReference<ProductManager> (this), text, load = catalogueLoad]
                        {
                            // Shared for the same reason between the job and the message it posts.
                            // The optional stays empty until reading succeeds, and the catch below
                            // returns, so the message that dereferences it is posted only with a
                            // value.
                            auto catalogue = std::make_shared<std::optional<product::Catalogue>>();
                            try
                            {
                                *catalogue = readCatalogueReply (Tazu::Utf8Text::toString (*text));
                            }
                            catch (const std::exception& e)
                            {
                                // The exception is gone when the message runs, so its text travels
                                // along as a string. Without this message the load would end with
                                // no word to the listeners.
                                juce::MessageManager::callAsync ([weak, load, cause = juce::String::fromUTF8 (e.what())]
                                                                 {
                                                                     auto* manager = weak.get();
                                                                     if (manager != nullptr && manager->catalogueLoad == load)
                                                                         manager->catalogueProcessingFailed (cause); });
                                return;
                            }
                            juce::MessageManager::callAsync ([weak, catalogue, load]
                                                             {
                                                                 // A message already posted survives the emptying of
                                                                 // the pools in reset(), so the load is checked again
                                                                 // here. reset() also runs on the message thread and
                                                                 // cannot come between this check and the call.
                                                                 auto* manager = weak.get();
                                                                 if (manager != nullptr && manager->catalogueLoad == load)
                                                                     manager->applyCatalogue (std::move (**catalogue)); }); });
}

// Reads and loads in one go on the calling thread, so no load number is needed: no reset() can
// come in between.
void ProductManager::handleCatalogueReply (const juce::String& replyText)
{
    checkMessageThread ("handleCatalogueReply");
    try
    {
        loadCatalogue (readCatalogueReply (replyText));
    }
    catch (const std::exception& e)
    {
        catalogueProcessingFailed (juce::String::fromUTF8 (e.what()));
    }
}

// A step of loadCatalogue that throws skips the steps after it, and nothing already entered is
// taken back; reset() clears it.
void ProductManager::applyCatalogue (product::Catalogue catalogue)
{
    checkMessageThread ("applyCatalogue");
    try
    {
        loadCatalogue (std::move (catalogue));
    }
    catch (const std::exception& e)
    {
        catalogueProcessingFailed (juce::String::fromUTF8 (e.what()));
    }
}

void ProductManager::catalogueProcessingFailed (const juce::String& cause)
{
    checkMessageThread ("catalogueProcessingFailed");
    productlog::write ("Error parsing product data: " + cause, productlog::error);
    const juce::String reason ("the product data could not be read (" + cause + ")");
    callListeners ([&] (Listener& l)
                   { l.catalogueFailed (reason, false); });
}

// An empty function brings back the built-in parsing. The lock is needed because the reader may be
// fetched on a pool thread at the same time.
void ProductManager::setCatalogueReaderForTesting (std::function<product::Catalogue (const juce::String&)> reader)
{
    const juce::ScopedLock lock (readerLock);
    testReader = std::move (reader);
}

// The order matters: createContentFolders walks the registered families, and the product-specific
// migrations look up products added before them.
void ProductManager::loadCatalogue (product::Catalogue catalogue)
{
    noFamilies = catalogue.families.empty();

    for (const auto& name : catalogue.families)
    {
        const auto found = catalogue.familyHasContent.find (name);
        // A family without an entry in the map counts as having content; only an explicit false
        // turns its folder off.
        registerFamily (name, found == catalogue.familyHasContent.end() || found->second);
    }

    for (auto& info : catalogue.products)
    {
        product::Instance instance;
        instance.info = std::move (info);
        addProduct (instance);
    }

    for (const auto& [name, url] : catalogue.autoDownloads)
        addAutoDownload (name, url);

    // The result is not used: a folder that cannot be made is reported by the method itself, and
    // the load goes on.
    createContentFolders();

    if (! catalogue.deleteList.isEmpty())
        deleteFiles (catalogue.deleteList);

    // The migrations below need the product's info, so each is skipped when the catalogue does not
    // hold that product.
    if (hasProduct (230447))
    {
        ::moveWelkoUserContent (getProduct (230447).info, userFolderRoot);
        ::mergeWelkoUserContent (getProduct (230447).info, appSettings);
    }
    if (hasProduct (227757))
        ::mergeWelkoUserContent (getProduct (227757).info, appSettings);
    if (hasProduct (251439))
    {
        ::renameWelkoFxPresets (getProduct (251439).info, appSettings);
        ::renameWelkoTrancegatePresets (getProduct (251439).info, appSettings);
    }

    checkDeepVerified();

    for (const auto& [oldPath, newPath] : catalogue.renameList)
        migrateUserContent (oldPath, newPath, placeholders);

    // Set before the call, so listeners that ask during productsChanged already see a read
    // catalogue.
    catalogueRead = true;
    callListeners ([] (Listener& l)
                   { l.productsChanged(); });
}

void ProductManager::applyFilter (juce::String search, int filter)
{
    checkMessageThread ("applyFilter");
    // The pattern adds its own stars, so "*bass" and "bass" both end as "*bass*". Stars inside the
    // text keep working as wildcards.
    while (search.startsWithChar ('*'))
        search = search.substring (1);
    const auto pattern = "*" + search + "*";
    // Taken once, so that all products are judged against the same moment.
    const auto currentTime = now();

    for (auto& [id, product] : products)
    {
        // Display names may hold no-break spaces, which a typed ordinary space would not match.
        const auto name = product.info.displayName.replaceCharacter ((juce::juce_wchar) 0x00a0, ' ');
        if (! name.matchesWildcard (pattern, true))
        {
            product.visible = false;
            continue;
        }

        product.visible = ::product::admits (filter, product, currentTime);
    }
}
