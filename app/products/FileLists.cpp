/*
 * Gives ProductManager its file-list handling: parsing a JSON text or document into a product's
 * list, queuing an update job on the cached copy, and resolving placeholders in listed paths.
 * parseFileList only parses the text and hands on to parseFileListDocument, which stores the list
 * first and announces it afterwards.
 */
#include "ProductManager.h"

#include "FileListReader.h"
#include "ProductFolders.h"
#include "jobs/UpdateFileListJob.h"

#include <JsonText.h>

std::shared_ptr<product::FileList> ProductManager::parseFileList (int productId, const juce::String& json)
{
    if (json.isEmpty())
        return nullptr;
    return parseFileListDocument (productId, Tazu::parseJson (json));
}

std::shared_ptr<product::FileList> ProductManager::parseFileListDocument (int productId, const juce::var& document)
{
    auto& product = getProduct (productId);
    if (! product::isFileListDocument (document))
        return nullptr;

    auto list = product::readFileList (document);
    if (list == nullptr)
        return nullptr; // refused: the product keeps the list it had

    // The flag is raised only around the store; the refusals above return before it and leave it
    // untouched.
    product.loadingFileList = true;
    product::setFileList (product, list);
    product.loadingFileList = false;
    sendFileListUpdated (productId);
    return list;
}

void ProductManager::updateFileList (const product::Instance& product)
{
    {
        // Held just for the queue lookup; a product with a download item in the queue gets no job.
        const juce::ScopedLock lock (queueLock);
        if (findQueueItem (product.info.id, QueueItem::download) >= 0)
            return;
    }

    const auto cached = getCachedFileList (product.info.id);
    if (cached.existsAsFile())
        generalPool.addJob (new UpdateFileListJob (*this, product.info.id, cached), true);
}

juce::String ProductManager::replacePlaceholders (const juce::String& path) const
{
    return ::replacePlaceholders (placeholders, path);
}

juce::File ProductManager::resolveListedPath (const juce::String& name) const
{
    return ::resolveListedPath (placeholders, name);
}

juce::File ProductManager::getCachedFileList (int productId)
{
    return ProductFolders::applicationData().getChildFile ("cache/products/" + juce::String (productId) + ".json");
}
