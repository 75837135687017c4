#pragma once

#include <ProductHost.h>

#include <vector>

namespace bench
{
/** A product manager's host with the content drives a benchmark gives it; free space and
    quit are the system's. */
class BenchHost final : public ProductHost
{
public:
    explicit BenchHost (std::vector<ContentDrives::Drive> drivesIn) : drives (std::move (drivesIn)) {}

    std::vector<ContentDrives::Drive> contentDrives() override { return drives; }
    juce::int64 freeBytes (const juce::File& folder) override { return systemFreeBytes (folder); }
    void quit (int returnValue) override { systemQuit (returnValue); }

private:
    const std::vector<ContentDrives::Drive> drives;
};
} // namespace bench
