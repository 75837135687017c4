// What the product manager does on its own after a catalogue load: the automatic
// downloads, the delete list, the first-run scans and the automatic updates.

#include "ProductManager.h"

#include "ProductLog.h"
#include "ProductManagerInternal.h"
#include "jobs/DeleteFilesJob.h"
#include "jobs/FirstRunJob.h"
#include "jobs/TriggerAutoUpdatesJob.h"

#include <FileWrites.h>
#include <ReplyLimits.h>
#include <SystemProbes.h>

void ProductManager::addAutoDownload (juce::String name, juce::String url)
{
    // Copies both strings into the list before the next line moves them away.
    deferredAutoDownloads.emplace_back (name, url);
    runAutoDownload (std::move (name), std::move (url));
}

void ProductManager::runAutoDownload (juce::String name, juce::String url)
{
    // The name comes from the catalogue: only a place inside a known folder is written.
    if (resolveListedPath (name) == juce::File())
    {
        productlog::write ("Write failed: " + name + ". Folder does not exist or is not writeable.", productlog::error);
        return;
    }

    // The request can outlive the manager, so the callback holds a weak reference. A failed
    // download ends there without a log line; only write problems are logged.
    downloadManager.startAsyncDownload (
        url, {}, [weak = juce::WeakReference<ProductManager> (this), name] (Tazu::DownloadManager::DownloadResult result)
        {
            auto* manager = weak.get();
            if (manager == nullptr || ! result.ok)
                return;

            // Expanded again: the folder may have changed while the request ran.
            const auto target = manager->resolveListedPath (name);
            const auto path = target.getFullPathName();

            if (target == juce::File() || ! canWriteToFolder (target.getParentDirectory()))
            {
                productlog::write ("Write failed: " + path + ". Folder does not exist or is not writeable.", productlog::error);
                return;
            }

            if (! Tazu::writeDataInPlace (target, result.data))
                productlog::write ("Write failed: " + path, productlog::error); },
        {},
        {},
        Tazu::ReplyLimits::autoDownload);
}

void ProductManager::deleteFiles (juce::StringArray paths)
{
    // The pool owns the job (true) and deletes it when it has finished.
    generalPool.addJob (new DeleteFilesJob (*this, std::move (paths)), true);
}

bool ProductManager::queueFirstRun (const juce::String& family, bool asPendingTask)
{
    {
        const juce::ScopedLock sl (firstRunLock);
        // Claims the family before the job exists, so two callers can't both queue a scan. The key
        // is in lower case, making "Abc" and "ABC" one family; insert() reports false for one
        // already claimed.
        if (! firstRunFamilies.insert (family.toLowerCase()).second)
            return false;
    }
    generalPool.addJob (new FirstRunJob (*this, family, asPendingTask ? PendingTask (*this) : PendingTask()), true);
    return true;
}

bool ProductManager::hasFirstRunJob (const juce::String& family) const
{
    const juce::ScopedLock sl (firstRunLock);
    return firstRunFamilies.count (family.toLowerCase()) != 0;
}

void ProductManager::firstRunEnded (const juce::String& family)
{
    const juce::ScopedLock sl (firstRunLock);
    // Releases the claim made by queueFirstRun(); until then further scans of the family are
    // refused.
    firstRunFamilies.erase (family.toLowerCase());
}

// Queues a scan for each family not yet deep verified. The update trigger is queued here only if
// no new scan was started, automatic updates are on and no task is pending. A family whose scan
// was already queued doesn't count as a new one.
void ProductManager::checkDeepVerified()
{
    bool queuedScan = false;
    for (const auto& family : families)
        if (! isDeepVerified (family) && queueFirstRun (family, true))
            queuedScan = true;

    if (! queuedScan && autoUpdate && pendingTasks == 0)
        generalPool.addJob (new TriggerAutoUpdatesJob (*this), true);
}

void ProductManager::runAutoUpdates()
{
    if (! checkContentDrives().ok)
        return;
    if (! createContentFolders())
        return;

    // Ids are collected first and queued after sorting, so the downloads start in name order and
    // not in the order of the product map.
    std::vector<int> ids;
    for (const auto& [id, product] : products)
    {
        if (product.info.inDevelopment || product.status.load() != product::Instance::update)
            continue;
        productlog::write ("Auto updating: " + product.info.displayName, productlog::warn);
        ids.push_back (id);
    }

    // The catalogue reader turns underscores in display names into no-break spaces; they are
    // compared as ordinary spaces here.
    auto sortName = [this] (int id)
    { return getProduct (id).info.displayName.replaceCharacter ((juce::juce_wchar) 0x00a0, ' '); };

    // Natural order ignoring case puts "Kit 2" before "Kit 10"; products with equal names keep
    // their order from the map.
    std::stable_sort (ids.begin(), ids.end(), [&] (int a, int b)
                      { return sortName (a).compareNatural (sortName (b), false) < 0; });

    for (const auto id : ids)
        queueDownload (id, false);
}
