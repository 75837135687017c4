/*
 * Walks the queued names in order and deletes each one that resolves to an existing file;
 * shouldExit is asked before every name, so a stop leaves the rest untouched.
 */
#include "DeleteFilesJob.h"

ProductManager::DeleteFilesJob::DeleteFilesJob (ProductManager& ownerIn, juce::StringArray pathsIn)
    : juce::ThreadPoolJob ("DeleteFilesJob"), owner (&ownerIn), paths (std::move (pathsIn)), placeholders (ownerIn.getPlaceholders())
{
}

juce::ThreadPoolJob::JobStatus ProductManager::DeleteFilesJob::runJob()
{
    for (const auto& path : paths)
    {
        if (shouldExit())
            break;
        const auto file = ::resolveListedPath (placeholders, path);
        if (file != juce::File() && file.existsAsFile())
            file.deleteFile();
    }
    return jobHasFinished;
}
