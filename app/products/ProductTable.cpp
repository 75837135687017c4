/*
 * Holds the table of products by id and answers which exist, which represent their family, which
 * may be uninstalled and how much space a family takes. A catalogue entry comes in through
 * addProduct, which joins it with the remembered state; updateProduct applies later changes and
 * announces them. Called off the message thread, updateProduct and verifyProduct post themselves
 * there and start over. The order of productIds decides which "main" product represents a family.
 */
#include "ProductManager.h"

#include "ProductLog.h"
#include "ProductManagerInternal.h"
#include "jobs/VerifyJob.h"

#include <set>

namespace
{
product::Instance& emptyEntry()
{
    static product::Instance empty;
    return empty;
}

bool sameFamily (const std::string& a, const std::string& b)
{
    return juce::String::fromUTF8 (a.c_str()).equalsIgnoreCase (juce::String::fromUTF8 (b.c_str()));
}
} // namespace

product::Instance* ProductManager::findProduct (int productId)
{
    const auto found = products.find (productId);
    return found != products.end() ? &found->second : nullptr;
}

const product::Instance* ProductManager::findProduct (int productId) const
{
    const auto found = products.find (productId);
    return found != products.end() ? &found->second : nullptr;
}

// A miss is logged and answered with one object that all unknown ids share; a caller that must
// tell a miss apart asks findProduct or hasProduct.
product::Instance& ProductManager::getProduct (int productId)
{
    if (auto* product = findProduct (productId))
        return *product;
    productlog::write ("Unknown product id: " + juce::String (productId), productlog::error);
    return emptyEntry();
}

const product::Instance& ProductManager::getProduct (int productId) const
{
    if (auto* product = findProduct (productId))
        return *product;
    productlog::write ("Unknown product id: " + juce::String (productId), productlog::error);
    return emptyEntry();
}

product::Progress& ProductManager::getProgress (int productId)
{
    return getProduct (productId).progress;
}

bool ProductManager::hasProduct (int productId) const
{
    return findProduct (productId) != nullptr;
}

std::shared_ptr<const product::FileList> ProductManager::getFileList (const product::Instance& product) const
{
    return product::getFileList (product);
}

void ProductManager::updateProduct (int productId, std::function<void (product::Instance&)> change)
{
    if (! isMessageThread())
    {
        // The whole call runs again on the message thread, so the id is looked up when the change
        // is made, not when it was requested.
        post ([productId, change = std::move (change)] (ProductManager& m) mutable
              { m.updateProduct (productId, std::move (change)); });
        return;
    }

    if (auto* product = findProduct (productId))
    {
        // An empty change alters nothing, yet the state update is still sent.
        if (change)
            change (*product);
        sendStateUpdate (productId);
    }
}

void ProductManager::addProduct (product::Instance& fromCatalogue)
{
    const auto id = fromCatalogue.info.id;
    // The id and the info are stored before isPrimaryProduct is asked below, since it searches
    // productIds and the table for this very entry.
    productIds.push_back (id);

    auto& entry = products[id];
    entry.info = std::move (fromCatalogue.info);

    const auto remembered = lastKnownState.find (id);
    // A status the table has no name for (a damaged state file) is not remembered.
    const bool known = remembered != lastKnownState.end() && remembered->second.status >= product::Instance::unknown
                       && remembered->second.status <= product::Instance::incompatible;
    // A later "main" of a family stays unknown even with a remembered state: if 7 and 9 are both
    // "main" of one family and 7 was added first, only 7 takes its state back.
    if (! known || ! isPrimaryProduct (id))
    {
        entry.status = product::Instance::unknown;
        entry.progress.completion = 0.0;
        return;
    }

    const auto& state = remembered->second;
    // An empty path is no loss, as no folder was remembered. A relative path counts as vanished
    // and is caught first, because juce::File expects an absolute one.
    auto vanished = [] (const juce::String& folder)
    { return folder.isNotEmpty() && ! (juce::File::isAbsolutePath (folder) && juce::File (folder).isDirectory()); };

    if (vanished (state.presetFolder) || vanished (state.sampleFolder))
    {
        entry.status = product::Instance::download;
        entry.progress.completion = 0.0;
        return;
    }

    entry.status = state.status;
    entry.progress.completion = juce::jlimit (0.0, 1.0, state.completion);
    entry.verifiedAgainst = state.verifiedAgainst;

    // Only an installed product turns into an update, and only if the lastModification it was
    // verified against is known; otherwise it stays installed.
    if (state.status == product::Instance::installed && ! state.verifiedAgainst.empty()
        && state.verifiedAgainst != entry.info.lastModification)
    {
        productlog::write (entry.info.displayName + " changed on the server since it was last verified",
                           productlog::info);
        entry.status = product::Instance::update;
    }
}

bool ProductManager::isPrimaryProduct (int productId) const
{
    const auto* product = findProduct (productId);
    if (product == nullptr)
        return false;
    if (product->info.category != "main")
        return true;

    for (const auto id : productIds)
    {
        const auto* other = findProduct (id);
        if (other != nullptr && other->info.category == "main" && sameFamily (other->info.family, product->info.family))
            return id == productId;
    }
    return false;
}

std::vector<int> ProductManager::getPrimaryProductIds() const
{
    std::vector<int> primaries;
    std::set<juce::String> familiesWithMain; // lower-case: the first "main" of a family counts
    for (const auto id : productIds)
    {
        const auto* product = findProduct (id);
        if (product == nullptr)
            continue;
        // The category test comes first, so only "main" products enter the set; insert reports
        // true for the first of a family and false for later ones. This applies the rule of
        // isPrimaryProduct in one pass instead of one search per id.
        if (product->info.category != "main"
            || familiesWithMain.insert (juce::String::fromUTF8 (product->info.family.c_str()).toLowerCase()).second)
            primaries.push_back (id);
    }
    return primaries;
}

// A parent that is installed or has an update blocks the removal. A parent missing from the table
// or in another status, incompatible included, does not.
bool ProductManager::canUninstall (int productId) const
{
    const auto* product = findProduct (productId);
    if (product == nullptr)
        return false;

    const auto status = product->status.load();
    if (status != product::Instance::installed && status != product::Instance::update
        && status != product::Instance::incompatible)
        return false;

    for (const auto parentId : product->info.parents)
    {
        if (const auto* parent = findProduct (parentId))
        {
            const auto parentStatus = parent->status.load();
            if (parentStatus == product::Instance::installed || parentStatus == product::Instance::update)
                return false;
        }
    }
    return true;
}

juce::int64 ProductManager::getFamilySize (const juce::String& family) const
{
    juce::int64 total = 0;
    for (const auto& [id, product] : products)
    {
        if (! product.info.familyKey().equalsIgnoreCase (family))
            continue;
        const auto list = getFileList (product);
        // Estimated from the completion and cut to whole bytes for each product: 1001 bytes at 0.5
        // count as 500.
        total += (juce::int64) ((double) list->totalLength * product.progress.completion.load());
    }
    return total;
}

std::map<juce::String, juce::int64> ProductManager::getFamilySizes() const
{
    std::map<juce::String, juce::int64> sizes;
    for (const auto& [id, product] : products)
    {
        const auto list = getFileList (product);
        // Spellings that differ only in case share one sum, so a family must be looked up in lower
        // case.
        sizes[product.info.familyKey().toLowerCase()] += (juce::int64) ((double) list->totalLength * product.progress.completion.load());
    }
    return sizes;
}

void ProductManager::verifyProduct (int productId, bool deep, bool autoRepair, std::shared_ptr<PendingTask> startUpTask)
{
    if (! isMessageThread())
    {
        post ([=] (ProductManager& m)
              { m.verifyProduct (productId, deep, autoRepair, startUpTask); });
        return;
    }

    auto* product = findProduct (productId);
    if (product == nullptr || ! product->isIdle())
        return;

    const auto family = product->info.familyKey();
    if (hasContentFolder (family))
    {
        const auto folder = getFamilyFolder (family);
        // With the folder gone there are no files to check: the product goes straight to download
        // and no job is made.
        if (folder.isEmpty() || ! juce::File::isAbsolutePath (folder) || ! juce::File (folder).exists())
        {
            product->status = product::Instance::download;
            sendStateUpdate (productId);
            return;
        }
    }

    if (deep)
    {
        // Only a deep check takes a place in the queue. The action and the item are set under one
        // lock, so a thread holding queueLock sees both or neither, and both are in place before
        // the job can start.
        const juce::ScopedLock lock (queueLock);
        product->action = product::Instance::queued;
        queue.add ({ product, QueueItem::verify });
        sendQueueSizeChange (queue.size());
    }

    generalPool.addJob (new VerifyJob (*this, productId, deep, autoRepair, deep, std::move (startUpTask)), true);
}
