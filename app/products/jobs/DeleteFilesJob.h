#pragma once

#include "../ProductManager.h"

/** Deletes the files the catalogue's delete list names. Each name goes through the
    containment check of listed paths; folders, missing files and refused names are
    skipped. The placeholders are those of the moment it was queued. Threads: made on the message thread, runs on the general pool. */
class ProductManager::DeleteFilesJob : public juce::ThreadPoolJob
{
public:
    DeleteFilesJob (ProductManager& owner, juce::StringArray paths);

    JobStatus runJob() override;

private:
    ProductManager* owner;
    juce::StringArray paths;
    PlaceholderMap placeholders; // copied when queued: the manager's map may change meanwhile
};
