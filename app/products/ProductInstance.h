#pragma once

#include "ProductFile.h"
#include "ProductInfo.h"

#include <atomic>
#include <memory>

namespace product
{

/** Progress of one product. Every field is atomic: pool threads write, the views read
    without locks. */
struct Progress
{
    std::atomic<double> completion { 0.0 };
    std::atomic<double> fileFraction { 0.0 };
    std::atomic<double> actionProgress { 0.0 };
    std::atomic<juce::int64> lastNotifyMs { 0 };
    std::atomic<juce::int64> lastUpdateMs { 0 };
    std::atomic<juce::int64> downloadedBytes { 0 };
};

/** The product table's entry for one product.
    Threads: info, verifiedAgainst and visible change on the message thread only; status,
    action, loadingFileList and progress are atomics written from pool threads; fileList is
    read and swapped under fileListLock from any thread, and a reader keeps the pointer it
    got while it reads the list (a range-for over getFileList (p)->files would not: the
    temporary goes before the loop runs). */
struct Instance
{
    enum Status
    {
        unknown = 0,
        notAvailable = 1,
        download = 2,
        installed = 3,
        update = 4,
        incompatible = 5
    };

    enum ProdAction
    {
        none = 0,
        queued = 1,
        downloading = 2,
        verifying = 3,
        uninstalling = 4
    };

    Instance() = default;
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool isIdle() const { return action.load() == none; }

    std::atomic<int> status { unknown };
    std::atomic<int> action { none };
    bool visible = true;
    std::string verifiedAgainst;
    Info info;
    juce::SpinLock fileListLock;
    std::shared_ptr<const FileList> fileList = std::make_shared<const FileList>();
    std::atomic<bool> loadingFileList { false };
    Progress progress;
};

/** Copy of the instance's file list pointer, taken under its spin lock. Never null. */
std::shared_ptr<const FileList> getFileList (const Instance& instance);

/** Replaces the instance's file list under its spin lock; the old list is released after. */
void setFileList (Instance& instance, std::shared_ptr<FileList> newList);

} // namespace product
