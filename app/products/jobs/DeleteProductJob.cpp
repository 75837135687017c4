/*
 * Uninstalls a product by walking its file list: installer entries go through
 * uninstallPluginFiles, the others are resolved and deleted while their parent folders are
 * collected for removal afterwards. A deletion that fails does not end the walk; it decides at the
 * end whether the status becomes download, or update followed by a new verification.
 */
#include "DeleteProductJob.h"

#include "../ProductChecks.h"
#include "../ProductManagerInternal.h"
#include "PluginLocations.h"

#include <ElevatedFileOperations.h>

#include <cerrno>
#include <filesystem>
#include <map>

namespace
{
constexpr int uninstallProgressMs = 333;

/** Removes one file; a file that is not there counts as removed. */
bool removeFile (const juce::File& file)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const auto path = fs::u8path (file.getFullPathName().toRawUTF8());
    // symlink_status does not follow links, so a link to a folder is removed as a link, while a
    // real folder is refused here because remove would delete an empty one.
    if (fs::is_directory (fs::symlink_status (path, error)))
        return false;
    fs::remove (path, error);
    return ! error;
}
} // namespace

ProductManager::DeleteProductJob::DeleteProductJob (ProductManager& ownerIn, int id)
    : juce::ThreadPoolJob ("DeleteProductJob"), owner (&ownerIn), productId (id)
{
}

juce::ThreadPoolJob::JobStatus ProductManager::DeleteProductJob::runJob()
{
    // getProduct is asked only for an id the manager still holds.
    if (! owner->hasProduct (productId))
        return jobHasFinished;

    auto& product = owner->getProduct (productId);
    runFakeProgress (*owner, product, uninstallProgressMs, product::Instance::uninstalling);

    bool failed = false;
    std::map<juce::String, int> folders;
    const auto list = owner->getFileList (product);

    for (const auto& file : list->files)
    {
        if (shouldExit())
            break;

        if (file.installer)
        {
            const PluginInstallRecord record (product.info, owner->getVst2Path());
            uninstallPluginFiles (record, [this] (ElevatedFileOperations& batch)
                                  { owner->runElevated (batch); });
            continue;
        }

        // Only files inside a content folder are ever deleted; a refused name stays.
        const auto path = owner->resolveListedPath (juce::String::fromUTF8 (file.name.c_str()));
        if (path == juce::File())
            continue;

        // Noted before the deletion, so the folder of a file that was already gone is tried as
        // well.
        ++folders[path.getParentDirectory().getFullPathName()];
        if (! removeFile (path))
            failed = true;
    }

    // Folders that became empty go; one that still holds files stays.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
    {
        // The reverse path order reaches a/b before a, so a parent left empty by the removal of
        // its child can go too. The error for a folder with content is ignored.
        std::error_code notEmpty;
        std::filesystem::remove (std::filesystem::u8path (it->first.toRawUTF8()), notEmpty);
    }

    if (! failed)
    {
        product.progress.completion = 0.0;
        owner->updateProduct (productId, [] (product::Instance& p)
                              { p.status = product::Instance::download; });
    }
    else
    {
        owner->sendError ("Unable to delete all files in \"" + product.info.displayName + "\"");
        owner->updateProduct (productId, [] (product::Instance& p)
                              { p.status = product::Instance::update; });
        owner->post ([id = productId] (ProductManager& m)
                     { m.verifyProduct (id, false, false); });
    }

    owner->sendStateUpdate (productId);
    return jobHasFinished;
}
