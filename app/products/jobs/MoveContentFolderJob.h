#pragma once

#include "../ProductManager.h"

/** Moves a family's content folder to a new folder. The constructor stops all work
    first. Threads: made on the message thread, runs on the general pool. */
class ProductManager::MoveContentFolderJob : public juce::ThreadPoolJob
{
public:
    MoveContentFolderJob (ProductManager& owner, juce::String family, juce::String targetFolder);

    JobStatus runJob() override;

    /** The progress shown for count files in the target out of total: 1 only when the
        counts are equal, otherwise count / total kept within [0, 0.99]. */
    static float progressOf (juce::int64 count, juce::int64 total);

private:
    /** Counts the files that have arrived in the target every 100 ms and reports the
        move's progress. Lives on the stack of runJob. */
    class ProgressThread;

    bool moveChild (const juce::File& child, const juce::File& destination);
    bool copyTree (const juce::File& source, const juce::File& destination);
    /** The first file of the new folder that a file of the old one would land on with
        other bytes; empty when there is none. */
    juce::String firstConflict (const juce::File& source) const;
    void finish (bool failed);

    ProductManager* owner;
    juce::String family;
    juce::File target;
    juce::int64 total = 0;
};
