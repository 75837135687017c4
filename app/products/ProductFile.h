#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <string>
#include <unordered_map>

namespace product
{

/** One listed file. The fixed fields are set once when the list is read; the atomic
    run-time fields are written by the verification and download threads. */
struct File
{
    File() = default;
    File (std::string nameIn, juce::int64 sizeIn, juce::uint32 crcIn, juce::int64 mtimeIn)
        : name (std::move (nameIn)), size (sizeIn), crc32c (crcIn), mtime (mtimeIn)
    {
    }

    std::string name;
    juce::int64 size = 0;
    juce::uint32 crc32c = 0;
    juce::int64 mtime = 0;
    /** A "$tmp$...exe" entry: the plug-in's installer, started once downloaded, never
        content (decided by the list's reader, isInstallerPath). */
    bool installer = false;

    // Run-time fields: written through the shared const list, hence mutable.
    mutable std::atomic<juce::int64> sizeOnDisk { 0 };
    mutable std::atomic<bool> verified { false };
    mutable std::atomic<juce::int64> downloadedBytes { 0 };
    /** Download pass in which the file was last queued (message and download threads). */
    mutable std::atomic<int> pass { 0 };
};

/** A product's file list. Built once, then shared as std::shared_ptr<const FileList> and
    replaced whole; a deque keeps references to entries valid while it is read. */
struct FileList
{
    std::deque<File> files;
    /** Download URL per file, keyed by the file's CRC-32C (as int); empty for a cached list. */
    std::unordered_map<int, std::string> urls;
    juce::int64 totalLength = 0;
    /** Read from a file-list document; false for the empty list a product starts with. */
    bool loaded = false;
};

} // namespace product
