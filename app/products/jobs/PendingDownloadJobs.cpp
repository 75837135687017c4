// Jobs that the download queue starts but that other product operations fill in. Each
// has its final interface; until its work lands it ends at once without touching anything.

#include "DeleteProductJob.h"
#include "StartInstallerJob.h"

ProductManager::StartInstallerJob::StartInstallerJob (ProductManager& ownerIn, int id, juce::String path)
    : juce::ThreadPoolJob ("StartInstallerJob"), owner (&ownerIn), productId (id), installerPath (std::move (path))
{
}

juce::ThreadPoolJob::JobStatus ProductManager::StartInstallerJob::runJob()
{
    return jobHasFinished;
}

ProductManager::DeleteProductJob::DeleteProductJob (ProductManager& ownerIn, int id)
    : juce::ThreadPoolJob ("DeleteProductJob"), owner (&ownerIn), productId (id)
{
}

juce::ThreadPoolJob::JobStatus ProductManager::DeleteProductJob::runJob()
{
    return jobHasFinished;
}
