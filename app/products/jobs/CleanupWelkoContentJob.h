#pragma once

#include "../ProductManager.h"

/** Tidies the Welko factory presets, skins and previews below a folder. Runs on the
    general pool. */
class ProductManager::CleanupWelkoContentJob : public juce::ThreadPoolJob
{
public:
    explicit CleanupWelkoContentJob (juce::String folder);

    JobStatus runJob() override;

private:
    juce::String folder;
};
