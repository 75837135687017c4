#pragma once

#include <ProductHost.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** A product layer's host for tests: the content drives and the free space it is told
    (by default no drives and the real free space), and the quit requests it got. The window and
    controller tests use RecordingBehaviour, which extends it. Any thread. */
class RecordingHost : public virtual ProductHost
{
public:
    /** The drives contentDrives() returns. */
    void setContentDrives (std::vector<ContentDrives::Drive> newDrives)
    {
        const juce::ScopedLock lock (hostLock);
        drivesList = std::move (newDrives);
    }

    /** What freeBytes answers for a folder; empty: the real free space. */
    void setFreeBytes (std::function<juce::int64 (const juce::File&)> probe)
    {
        const juce::ScopedLock lock (hostLock);
        freeProbe = std::move (probe);
    }

    /** The return values of the quit requests, in order. */
    std::vector<int> quits() const
    {
        const juce::ScopedLock lock (hostLock);
        return quitRequests;
    }

    int quitCount() const { return (int) quits().size(); }

    std::vector<ContentDrives::Drive> contentDrives() override
    {
        const juce::ScopedLock lock (hostLock);
        return drivesList;
    }

    juce::int64 freeBytes (const juce::File& folder) override
    {
        std::function<juce::int64 (const juce::File&)> probe;
        {
            const juce::ScopedLock lock (hostLock);
            probe = freeProbe;
        }
        return probe ? probe (folder) : systemFreeBytes (folder);
    }

    void quit (int returnValue) override
    {
        const juce::ScopedLock lock (hostLock);
        quitRequests.push_back (returnValue);
    }

private:
    juce::CriticalSection hostLock;
    std::vector<ContentDrives::Drive> drivesList;
    std::function<juce::int64 (const juce::File&)> freeProbe;
    std::vector<int> quitRequests;
};
