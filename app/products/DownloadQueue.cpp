/*
 * Queues, cancels and counts product downloads, and quits the application once they have stopped.
 * A request passes checks on status, duplicates, folder and free space before its job enters
 * downloadPool, while the list of queued items is read and changed under queueLock. The files of
 * one batch carry the number in downloadPass, and the totals and progress figures are summed from
 * the files with that mark. When a download ends, its entry leaves the queue and an asynchronous
 * update follows; once the queue is empty, that update announces the finished products in one
 * toast and starts the next pass.
 */
#include "ProductManager.h"

#include "ProductLog.h"
#include "ProductManagerInternal.h"
#include "jobs/DeleteProductJob.h"
#include "jobs/DownloadJob.h"
#include "jobs/PluginLocations.h"
#include "jobs/QuitJob.h"
#include "jobs/StartInstallerJob.h"
#include "jobs/UpdateDorvoJob.h"
#include "jobs/VerifyJob.h"

#include <GlobalNotifications.h>
#include <SystemProbes.h>
#include <ToastHandler.h>

namespace
{
// Subtracts what each file already has on disk from the list's total: a list of 1000 bytes with
// files holding 300 and 200 still needs 500. The result is signed, and hasRoomToDownload takes
// anything below 1 as nothing left to fetch.
juce::int64 bytesStillNeeded (const product::FileList& list)
{
    auto needed = list.totalLength;
    for (const auto& file : list.files)
        needed -= file.sizeOnDisk.load();
    return needed;
}

juce::String familyOf (const product::Instance& product)
{
    return product.info.familyKey();
}
} // namespace

// Queues one product and then either its requirements or the other expansions of its family. The
// follow-up calls pass false for allExpansions, so an expansion brings in its own requirements but
// does not start another search through the family. Must run on the message thread.
void ProductManager::queueDownload (int productId, bool allExpansions)
{
    checkMessageThread ("queueDownload");
    auto& product = getProduct (productId);
    const auto status = product.status.load();
    // Only a product that waits for a first download or an update has anything to fetch; other
    // states are ignored without an error.
    if (status != product::Instance::download && status != product::Instance::update)
        return;

    {
        // The duplicate check and the adding of the job share one lock, so no other holder of the
        // lock can change the queue between them.
        const juce::ScopedLock lock (queueLock);
        if (findQueueItem (productId) >= 0)
            return;

        // canDownload has already sent the error to the user, so nothing is reported here.
        if (! canDownload (productId))
            return;

        // An empty pool means that a new batch begins: its start time is taken, and the update job
        // goes in ahead of the first download.
        if (downloadPool.getNumJobs() == 0)
        {
            batchStartMs = juce::Time::getCurrentTime().toMilliseconds();
            downloadPool.addJob (new UpdateDorvoJob (*this), true); // it also renews the transfers
        }

        // Passing true makes the pool the owner of the job, which it deletes when the job has
        // ended or is removed.
        downloadPool.addJob (new DownloadJob (*this, productId), true);
    }

    auto isQueued = [this] (int id)
    {
        const juce::ScopedLock lock (queueLock);
        return findQueueItem (id) >= 0;
    };

    if (! allExpansions)
    {
        // Unknown ids are passed over before getProduct sees them. A requirement of category
        // "main" is followed only when queueRequiredPlugins is set; other categories are always
        // followed.
        for (const auto id : product.info.requirements)
            if (hasProduct (id) && ! isQueued (id) && (queueRequiredPlugins || getProduct (id).info.category != "main"))
                queueDownload (id, false);
        return;
    }

    // The ids are collected first, so the walk over products is over before queueDownload starts
    // to add jobs and send messages.
    juce::Array<int> expansions;
    for (const auto& [id, other] : products)
        if (other.info.category == "exp" && ! other.info.inDevelopment && id != productId
            && other.status.load() == product::Instance::download && other.info.family == product.info.family)
            expansions.add (id);

    for (const auto id : expansions)
        if (! isQueued (id))
            queueDownload (id, false);
}

// Finds the target folder before asking for room: a family with content uses the folder under its
// lower-case key, one without content the folder under "tmp". An empty folder text ends the
// request with an error.
bool ProductManager::canDownload (int productId)
{
    auto& product = getProduct (productId);
    const auto family = familyOf (product);
    const auto key = hasContentFolder (family) ? family.toLowerCase() : juce::String ("tmp");
    const auto folderText = getFamilyFolder (key);

    if (folderText.isEmpty())
    {
        sendError ("Library folder can not be found.");
        return false;
    }

    return hasRoomToDownload (productId);
}

// Adds up what this product and all other queued or downloading products still need, because those
// will take their space too. With 3 GB needed here, 2 GB still to come for another product and 4
// GB free, the request is refused.
bool ProductManager::hasRoomToDownload (int productId)
{
    auto& product = getProduct (productId);
    const auto family = familyOf (product);
    const auto key = hasContentFolder (family) ? family.toLowerCase() : juce::String ("tmp");
    const auto folderText = getFamilyFolder (key);

    auto needed = bytesStillNeeded (*getFileList (product));
    for (const auto& [id, other] : products)
    {
        // Read once, so both comparisons below see the same state even if a job changes it
        // meanwhile.
        const auto action = other.action.load();
        if (id != productId && (action == product::Instance::queued || action == product::Instance::downloading))
            needed += bytesStillNeeded (*getFileList (other));
    }

    // A relative path is turned into the empty File, which counts as 0 bytes free, so any download
    // that still needs bytes is refused.
    const auto folder = juce::File::isAbsolutePath (folderText) ? juce::File (folderText) : juce::File();
    const auto free = folder == juce::File() ? 0 : host.freeBytes (folder);

    // A product whose files are already complete on disk passes even when no free space is left.
    if (needed <= free || needed < 1)
        return true;

    sendError ("Insufficient free space on content drive. " + formatSize (free, 1000, 1, true) + " available. "
               + formatSize (needed, 1000, 1, true) + " required.");
    return false;
}

// Counts the family's released expansions that are not installed and not queued. An unknown
// product id gives a zero result. The bytes are the full list sizes, without a deduction for files
// already partly on disk.
ProductManager::MissingExpansions ProductManager::getMissingExpansions (int productId) const
{
    MissingExpansions result;
    const auto* product = findProduct (productId);
    if (product == nullptr)
        return result;

    const juce::ScopedLock lock (queueLock);
    for (const auto& [id, other] : products)
    {
        if (other.info.category != "exp" || other.info.inDevelopment || id == productId
            || other.status.load() != product::Instance::download || other.info.family != product->info.family)
            continue;

        if (findQueueItem (id) >= 0)
            continue;

        ++result.count;
        result.bytes += getFileList (other)->totalLength;
    }
    return result;
}

// Stops the downloads and verifications of one product by picking its jobs out of the two pools.
// An unknown id is logged and otherwise ignored.
void ProductManager::cancel (int productId, bool removeFiles)
{
    checkMessageThread ("cancel");
    const auto* product = findProduct (productId);
    if (product == nullptr)
    {
        productlog::write ("Invalid product id: " + juce::String (productId), productlog::error);
        return;
    }

    // Only a first download takes its files with it; an update keeps the installed ones.
    removeFiles = removeFiles && product->action.load() == product::Instance::downloading
                  && product->status.load() == product::Instance::download;

    // The selection runs under the pool's lock, so a job cannot be deleted while it is told.
    struct Selector : juce::ThreadPool::JobSelector
    {
        Selector (int idIn, bool removeIn, bool downloads) : id (idIn), remove (removeIn), downloadJobs (downloads) {}

        bool isJobSuitable (juce::ThreadPoolJob* job) override
        {
            // One selector type serves both pools: downloadJobs says which kind of job to look
            // for, and only downloads are given the remove flag.
            if (! downloadJobs)
            {
                auto* verify = dynamic_cast<VerifyJob*> (job);
                return verify != nullptr && verify->getProductId() == id;
            }
            auto* download = dynamic_cast<DownloadJob*> (job);
            if (download == nullptr || download->getProductId() != id)
                return false;
            // Matching has a side effect: the job learns whether to remove its files before the
            // pool drops or interrupts it.
            download->cancel (remove);
            return true;
        }

        int id;
        bool remove, downloadJobs;
    };

    Selector downloads (productId, removeFiles, true);
    // With a timeout of 0 the call signals the running jobs and returns at once, so a job may
    // still be running afterwards; quitOnceDownloadsEnded waits for that case.
    downloadPool.removeAllJobs (true, 0, &downloads);
    Selector verifications (productId, false, false);
    generalPool.removeAllJobs (true, 0, &verifications);
}

void ProductManager::cancelAll (bool removeFiles)
{
    if (! isMessageThread())
    {
        // The pools are changed on the message thread only.
        post ([removeFiles] (ProductManager& m)
              { m.cancelAll (removeFiles); });
        return;
    }

    const juce::ScopedLock lock (queueLock);
    // The ids are copied out first, because the queue is emptied before the single cancellations
    // run.
    juce::Array<int> ids;
    for (const auto& item : queue)
        ids.add (item.product->info.id);
    queue.clear();
    sendQueueSizeChange (0);

    for (int i = ids.size(); --i >= 0;)
        cancel (ids[i], removeFiles);
}

// Returns true when the deletion has been queued, not when the files are gone; the job on the
// general pool does the work. Products that are busy, unknown or not available are refused.
bool ProductManager::deleteProduct (int productId)
{
    checkMessageThread ("deleteProduct");
    auto& product = getProduct (productId);
    productlog::write ("Deleting product: " + product.info.displayName, productlog::warn);

    const auto status = product.status.load();
    if (status == product::Instance::unknown || status == product::Instance::notAvailable || ! product.isIdle())
        return false;

    generalPool.addJob (new DeleteProductJob (*this, productId), true);
    return true;
}

// Installers have a pool of their own, which lets isInstallerRunning answer from the job count
// alone.
void ProductManager::startInstaller (juce::String installerPath, int productId)
{
    installerPool.addJob (new StartInstallerJob (*this, productId, std::move (installerPath)), true);
}

void ProductManager::quit()
{
    generalPool.addJob (new QuitJob(), true);
}

// Cancels everything, with removal of the files of first downloads, and then hands over to a timed
// wait. Being on the message thread, cancelAll runs at once here instead of being posted.
void ProductManager::cancelAllAndQuit()
{
    checkMessageThread ("cancelAllAndQuit");
    cancelAll (true);
    downloadPool.removeAllJobs (true, 0); // the application-update step of the batch too
    quitOnceDownloadsEnded (juce::Time::getMillisecondCounter() + (juce::uint32) quitWaitLimitMs);
}

// Looks at the download pool every 20 ms without blocking the message thread, which must stay free
// to handle the ends posted by the jobs. At the deadline it quits even if a job still runs.
void ProductManager::quitOnceDownloadsEnded (juce::uint32 deadline)
{
    // A quit before a stopped job has ended would leave a first download's partial files:
    // its end is posted when it is deleted and queues their removal on the general pool.
    if (downloadPool.getNumJobs() > 0 && juce::Time::getMillisecondCounter() < deadline)
    {
        // The weak reference covers a manager that is destroyed before the timer fires; the
        // callback then does nothing.
        juce::Timer::callAfterDelay (20, [weak = juce::WeakReference<ProductManager> (this), deadline]
                                     {
                                         if (auto* manager = weak.get())
                                             manager->quitOnceDownloadsEnded (deadline); });
        return;
    }
    if (downloadPool.getNumJobs() > 0)
        productlog::write ("Quitting while a download job still runs", productlog::warn);
    // Behind the ends the jobs have posted, so the quit job queues behind their clean-up.
    post ([] (ProductManager& m)
          { m.quit(); });
}

bool ProductManager::hasQueuedDownloads() const
{
    const juce::ScopedLock lock (queueLock);
    for (const auto& item : queue)
        if (item.kind == QueueItem::download)
            return true;
    return false;
}

bool ProductManager::hasQueuedInstaller() const
{
    const juce::ScopedLock lock (queueLock);
    for (const auto& item : queue)
    {
        if (item.kind != 0)
            continue;
        // The loop holds the list: another thread may replace the product's list meanwhile.
        const auto list = getFileList (*item.product);
        for (const auto& file : list->files)
            if (file.installer)
                return true;
    }
    return false;
}

// getNumJobs includes waiting jobs, so an installer that has not started yet counts as running.
bool ProductManager::isInstallerRunning() const
{
    return installerPool.getNumJobs() > 0;
}

// Sums the files of all products that carry the current pass, so a product that has left the queue
// still counts until the batch ends. Files of 100 and 300 bytes with 100 and 150 received give 400
// total bytes, 250 downloaded, 2 files and 1 completed.
ProductManager::DownloadTotals ProductManager::getDownloadTotals() const
{
    DownloadTotals totals;
    const auto pass = downloadPass.load();
    const juce::ScopedLock lock (queueLock);
    for (const auto& [id, product] : products)
    {
        const auto list = getFileList (product); // held while the loop reads it
        for (const auto& file : list->files)
        {
            if (file.pass.load() != pass)
                continue;
            // One read serves both the sum and the completion test, so the two agree while a job
            // keeps adding bytes.
            const auto got = file.downloadedBytes.load();
            totals.totalBytes += file.size;
            totals.downloadedBytes += got;
            ++totals.files;
            if (got == file.size)
                ++totals.completedFiles;
        }
    }
    return totals;
}

// Does the same count for a single product and passes the result on as progress. Four files of 250
// bytes, one complete and one half done, give a completion of 0.375 and a file fraction of 0.25.
void ProductManager::updateDownloadProgress (product::Instance& product)
{
    const auto pass = downloadPass.load();
    juce::int64 bytes = 0, total = 0;
    int files = 0, done = 0;
    const auto list = getFileList (product); // held while the loop reads it
    for (const auto& file : list->files)
    {
        if (file.pass.load() != pass)
            continue;
        const auto got = file.downloadedBytes.load();
        bytes += got;
        total += file.size;
        ++files;
        if (got == file.size)
            ++done;
    }

    auto& progress = getProgress (product.info.id);
    progress.downloadedBytes = bytes;

    // With no bytes to count the product is taken as complete, which also avoids a division by
    // zero; the upper limit holds the value at 1 if more bytes arrived than listed.
    const auto completion = total > 0 ? juce::jmin (1.0, (double) bytes / (double) total) : 1.0;
    const auto fraction = files > 0 ? juce::jlimit (0.0, 1.0, (double) done / (double) files) : 1.0;
    progress.fileFraction = fraction;
    notifyProgress (product.info.id, progress.completion, completion);
}

// Takes an ended download out of the queue, then either cleans up after a cancellation or records
// the end for the batch's toast. With removeFiles it calls deleteProduct, which expects the
// message thread.
void ProductManager::downloadFinished (int productId, bool cancelled, bool removeFiles, bool failed)
{
    const juce::ScopedLock lock (queueLock);
    auto* product = findProduct (productId);
    if (product == nullptr)
        return;

    if (const auto index = findQueueItem (productId, QueueItem::download); index >= 0)
        queue.remove (index);
    // Reset before the clean-up below, since deleteProduct refuses a product that is not idle.
    product->action = product::Instance::none;

    // A failed download leaves the batch as a cancelled one does: its missing files no
    // longer count in the batch's bar and bytes.
    if (failed && findQueueItem (productId, QueueItem::download) < 0)
    {
        // Reached only when no other download entry for the product is in the queue, so the marks
        // of a newly queued download are not wiped. Clearing the pass takes the files out of both
        // progress counts.
        const auto list = getFileList (*product); // held while the loop changes it
        for (const auto& file : list->files)
            file.pass = 0;
    }

    if (cancelled)
    {
        if (removeFiles)
            deleteProduct (productId);
    }
    else
    {
        // A failed download is not announced as complete, but its family still hears of new content.
        if (! failed)
            completedDownloads.add (product->info.displayName);
        // Counts failures too, so that handleAsyncUpdate closes a batch in which nothing succeeded
        // and no name was collected.
        ++downloadsEnded;
        notifications->sendNotification ("com.tazu." + familyOf (*product).toLowerCase() + ".new_content");
    }

    sendStateUpdate (productId);
    sendQueueSizeChange (queue.size());
    // Several triggers before the message loop gets round to them are merged into one call of
    // handleAsyncUpdate.
    triggerAsyncUpdate();
    downloadSpeed = 0.0;
}

// Does nothing while the queue still holds an item, so the names gather in completedDownloads
// until the last one has ended and one toast covers them all.
void ProductManager::handleAsyncUpdate()
{
    const juce::ScopedLock lock (queueLock);
    if (! queue.isEmpty())
        return;

    const auto n = completedDownloads.size();
    if (showNotifications && n > 0)
    {
        // Two names at most are spelled out: five finished products read as the first, the second
        // "and 3 others".
        const auto& a = completedDownloads[0];
        juce::String text;
        if (n == 1)
            text = a + " has completed downloading.";
        else if (n == 2)
            text = a + " and " + completedDownloads[1] + " have completed downloading.";
        else if (n == 3)
            text = a + ", " + completedDownloads[1] + " and 1 other have completed downloading.";
        else
            text = a + ", " + completedDownloads[1] + " and " + juce::String (n - 2) + " others have completed downloading.";

        showToast ("Tazu Dorvo", "Download Complete", text);
    }

    // A queue emptied by cancellations alone leaves both counts at 0, and the pass then stays as
    // it is.
    if (n > 0 || downloadsEnded > 0)
    {
        completedDownloads.clear();
        downloadsEnded = 0;
        // Raising the pass puts all files of the finished batch out of the totals at once, without
        // touching their marks.
        ++downloadPass;
    }
}

bool ProductManager::isPluginInstalled (int, const PluginInstallRecord& record) const
{
    // The leading colons select the free function; without them the name would find this method
    // first. The product id plays no part in the answer.
    return ::isPluginInstalled (record);
}
