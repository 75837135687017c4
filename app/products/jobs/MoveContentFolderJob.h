#pragma once

#include "../ProductManager.h"

/** Moves a family's content folder to a new folder. The constructor stops all work
    first. Threads: made on the message thread, runs on the general pool. */
class ProductManager::MoveContentFolderJob : public juce::ThreadPoolJob
{
public:
    MoveContentFolderJob (ProductManager& owner, juce::String family, juce::String targetFolder);

    JobStatus runJob() override;

private:
    ProductManager* owner;
    juce::String family;
    juce::File target;
    juce::int64 total = 0;
};
