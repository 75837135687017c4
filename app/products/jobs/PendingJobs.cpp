// Job bodies that the product operations fill in. Each has its final interface; until
// its work lands it ends at once without touching anything.

#include "FirstRunJob.h"
#include "VerifyJob.h"

juce::ThreadPoolJob::JobStatus ProductManager::VerifyJob::runJob()
{
    return jobHasFinished;
}

ProductManager::FirstRunJob::FirstRunJob (ProductManager& ownerIn, juce::String familyIn)
    : juce::ThreadPoolJob ("FirstRunJob"), owner (&ownerIn), family (std::move (familyIn))
{
}

juce::ThreadPoolJob::JobStatus ProductManager::FirstRunJob::runJob()
{
    return jobHasFinished;
}
