/*
 * Runs cleanupWelkoFactoryContent once over the given folder; a job told to exit before it starts
 * leaves the folder untouched.
 */
#include "CleanupWelkoContentJob.h"

#include "WelkoFactoryCleanup.h"

ProductManager::CleanupWelkoContentJob::CleanupWelkoContentJob (juce::String folderIn)
    : juce::ThreadPoolJob ("CleanupWelkoContentJob"), folder (std::move (folderIn))
{
}

juce::ThreadPoolJob::JobStatus ProductManager::CleanupWelkoContentJob::runJob()
{
    if (! shouldExit())
        cleanupWelkoFactoryContent (folder);
    return jobHasFinished;
}
