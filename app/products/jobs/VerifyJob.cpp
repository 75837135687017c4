/*
 * Compares a product's files on disk with its file list and turns the counts into a status. runJob
 * first makes sure that the product is known, fits the system and has a loaded, non-empty list,
 * then clears stale temporaries, verifies, and sets action and status in one update. Changes to
 * the queue and follow-up downloads are posted to the message thread, the queue cleanup ahead of
 * the downloads. The queued flag carries the duty to remove the queue item, from the constructor
 * to whichever of runJob and the destructor comes to it first.
 */
#include "VerifyJob.h"

#include "../ProductChecks.h"
#include "../ProductLog.h"
#include "../ProductManagerInternal.h"
#include "DownloadTemporaries.h"

#include <OwnFiles.h>
#include <Utf8Text.h>
#include <thread>

namespace
{
// One hour: 60 * 60 * 1000 = 3,600,000 ms.
constexpr juce::int64 staleTemporaryAgeMs = 60 * 60 * 1000;

bool applicationIsQuitting()
{
    // Asks without creating: a message manager that is already gone counts as quitting, and must
    // not be made anew from a pool thread.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->hasStopMessageBeenSent();
}
} // namespace

ProductManager::VerifyJob::VerifyJob (ProductManager& ownerIn, int id, bool deepIn, bool autoRepairIn, bool queuedIn, std::shared_ptr<PendingTask> startUpTaskIn)
    : juce::ThreadPoolJob ("VerifyJob"),
      owner (&ownerIn),
      productId (id),
      deep (deepIn),
      autoRepair (autoRepairIn),
      queued (queuedIn),
      startUpTask (std::move (startUpTaskIn)),
      weakOwner (&ownerIn)
{
}

ProductManager::VerifyJob::~VerifyJob()
{
    // The early returns of runJob leave the flag set, so their queue item is removed here.
    if (queued)
        postQueueCleanup();
}

void ProductManager::VerifyJob::postQueueCleanup()
{
    // Cleared first, so that the destructor does not post a second cleanup after runJob has posted
    // one.
    queued = false;
    if (applicationIsQuitting())
        return;

    // The lambda holds only the weak reference and the id, since this job may be destroyed before
    // the message is handled.
    juce::MessageManager::callAsync (
        [weak = weakOwner, id = productId]
        {
            auto* manager = weak.get();
            if (manager == nullptr || ! manager->hasProduct (id))
                return;

            const juce::ScopedLock lock (manager->queueLock);
            if (const auto index = manager->findQueueItem (id, QueueItem::verify); index >= 0)
                manager->queue.remove (index);

            auto& product = manager->getProduct (id);
            const auto action = product.action.load();
            // Only the two actions that belong to a verification are reset; a different action set
            // in the meantime stays.
            if (action == product::Instance::queued || action == product::Instance::verifying)
                product.action = product::Instance::none;

            manager->sendQueueSizeChange (manager->queue.size());
            manager->sendStateUpdate (id);
        });
}

bool ProductManager::VerifyJob::shouldStop() const
{
    if (shouldExit())
        return true;
    // When run in line, this job is not the one its pool tells to exit; the outer job gets that
    // signal, so its flag is asked too.
    auto* current = Tazu::WorkerPool::getCurrentJob();
    return current != nullptr && current != this && current->shouldExit();
}

bool ProductManager::VerifyJob::ensureFileList (const product::Instance& product)
{
    if (owner->getFileList (product)->loaded)
        return true;

    // The loaded flag is read again after parsing, so a missing or unusable cache file ends as
    // false and the caller keeps the old status.
    const auto cached = getCachedFileList (productId);
    if (cached.existsAsFile())
        owner->parseFileList (productId, Tazu::Utf8Text::loadFile (cached));

    return owner->getFileList (product)->loaded;
}

juce::ThreadPoolJob::JobStatus ProductManager::VerifyJob::runJob()
{
    // Finishes when this run ends, after the status change it posts.
    const auto task = std::move (startUpTask);

    if (! owner->hasProduct (productId))
        return jobHasFinished;

    auto& product = owner->getProduct (productId);
    const auto& info = product.info;

    // Another thread may be loading the list right now; waiting avoids judging the product by a
    // list about to be replaced. Yielding gives up the time slice, and a stop request ends the
    // wait.
    while (product.loadingFileList.load())
    {
        if (shouldStop())
            return jobHasFinished;
        std::this_thread::yield();
    }

    if (! info.minWin.empty() && ! isOSVersionSupported (juce::String::fromUTF8 (info.minWin.c_str())))
    {
        productlog::write (info.displayName + " is incompativle with your OS Version", productlog::error);
        product.progress.completion = 0.0;
        owner->updateProduct (productId, [] (product::Instance& p)
                              { p.status = product::Instance::incompatible; });
        return jobHasFinished;
    }

    // A list that was never loaded says nothing about the product: it is not one of
    // length 0, which the service gives a product that is not available.
    if (! ensureFileList (product))
    {
        productlog::write (info.displayName + ": file list not loaded, status kept", productlog::info);
        return jobHasFinished;
    }

    const auto list = owner->getFileList (product);
    const auto n = (int) list->files.size();
    // The sum of the single file sizes is what the bytes found on disk are measured against below;
    // totalLength only decides whether the product is available.
    juce::int64 listed = 0;
    for (const auto& file : list->files)
        listed += file.size;

    if (list->totalLength == 0)
    {
        productlog::write (juce::String (productId) + " is not available", productlog::error);
        product.progress.completion = 0.0;
        owner->updateProduct (productId, [] (product::Instance& p)
                              { p.status = product::Instance::notAvailable; });
        return jobHasFinished;
    }

    if (deep)
        owner->updateProduct (productId, [] (product::Instance& p)
                              { p.action = product::Instance::verifying; });

    // Temporary files of a download that was killed go; one that a running download
    // still writes was written to within the hour (slower transfers are ended sooner).
    {
        std::vector<juce::File> targets;
        const Tazu::OwnFiles::Batch batch;
        for (const auto& file : list->files)
            targets.push_back (owner->resolveListedPath (juce::String::fromUTF8 (file.name.c_str())));
        downloadtemps::removeStale (targets, staleTemporaryAgeMs);
    }

    // Read before the update below replaces the status.
    const bool quiet = product.status.load() == product::Instance::download;
    const auto result = owner->verifyFiles (product, deep, quiet, [this]
                                            { return shouldStop(); });

    // The guard avoids a division by zero when the listed sizes add up to 0. Example: 150 of 300
    // bytes present gives 0.5.
    product.progress.completion = listed > 0 ? (double) result.presentBytes / (double) listed : 0.0;

    int status = product::Instance::update;
    bool repair = false;
    // Example with 3 files of 100 bytes: none present and none broken gives download; 3 present,
    // none broken and 300 bytes gives installed; 2 present with 200 bytes gives update with a
    // repair. A broken file rules out the first two cases, even if no file counts as present.
    if (result.brokenFiles <= 0 && result.presentFiles == 0)
    {
        status = product::Instance::download;
    }
    else if (result.presentFiles >= n && result.brokenFiles == 0 && result.presentBytes == listed)
    {
        status = product::Instance::installed;
    }
    else
    {
        repair = true;
        if (result.presentBytes != listed)
            productlog::write (info.displayName + ": Total length incorrect: " + juce::String (result.presentBytes) + " vs "
                                   + juce::String (listed),
                               productlog::error);
        if (result.brokenFiles > 0)
            productlog::write (info.displayName + ": Files broken: " + juce::String (result.brokenFiles), productlog::error);
    }

    // Action and status change in one call, and verifiedAgainst keeps the modification value of
    // the product this result belongs to.
    owner->updateProduct (productId, [status] (product::Instance& p)
                          {
                              p.action = product::Instance::none;
                              p.status = status;
                              p.verifiedAgainst = p.info.lastModification; });

    // The queue item goes before any repair is queued: a product with an item is not queued again.
    if (queued)
        postQueueCleanup();

    // After a stop request no new downloads are queued, though the status found above has been
    // set.
    if (autoRepair && owner->autoUpdate && ! shouldStop())
    {
        for (const auto id : info.requirements)
        {
            if (! owner->hasProduct (id))
                continue;
            // Required products with another status, such as installed, incompatible or
            // notAvailable, are not queued.
            const auto requiredStatus = owner->getProduct (id).status.load();
            if (requiredStatus == product::Instance::download || requiredStatus == product::Instance::update)
                owner->post ([id] (ProductManager& m)
                             { m.queueDownload (id, false); });
        }
        // Posted after the requirements, and only for a partial or damaged install: a product with
        // nothing on disk is not downloaded unasked.
        if (repair)
            owner->post ([id = productId] (ProductManager& m)
                         { m.queueDownload (id, false); });
    }

    return jobHasFinished;
}
