/*
 * Checks a product's listed files against the disk and reports how many are present or broken.
 * verifyFiles resolves the listed names once, clears unlisted files from the content folder unless
 * the product is in development, then walks the list in order. A shallow run compares sizes and
 * dates; a deep run compares sizes and checksums, which a FileVerificationReader computes in the
 * background and the loop collects by index. Installer entries are judged by the installed
 * plug-ins instead. Outcomes go into the result, into each visited entry's verified flag and into
 * per-reason counts logged at the end.
 */
#include "ProductManager.h"

#include "Crc32cStream.h"
#include "FileTimes.h"
#include "FileVerificationReader.h"
#include "ProductLog.h"
#include "jobs/DownloadJob.h"
#include "jobs/PluginLocations.h"

#include <OwnFiles.h>
#include <SystemProbes.h>

#include <map>
#include <set>
#include <thread>

namespace
{
enum Reason
{
    filesMissing,
    sizeMismatch,
    dateMismatch,
    contentReadFailed,
    contentMismatch,
    dateSetFailed,
    reasonCount
};

// Indexed by Reason, so the order of the texts must follow the enum.
const char* const reasonTexts[reasonCount] = { "Files missing",
                                               "Size mismatch",
                                               "Date mismatch",
                                               "File content read failed",
                                               "Content mismatch",
                                               "Date set failed" };

constexpr juce::int64 dateTolerance = 3000; // ms: 3.0 s or more is a mismatch
constexpr juce::int64 partFileLifetimeMs = 60 * 60 * 1000;

juce::String pathKey (const juce::File& f)
{
    // Lower case makes names that differ only in case count as one, so such a file on disk is
    // treated as listed and kept.
    return f.getFullPathName().toLowerCase();
}

bool isFamilyPlaceholder (const juce::String& key)
{
    // Keeps these two folders from qualifying a root for the cleanup in verifyFiles, which deletes
    // files.
    return key != "$tmp$" && key != "$app$";
}

} // namespace

product::VerifyResult ProductManager::verifyFiles (const product::Instance& product, bool deep, bool quiet, std::function<bool()> shouldStop)
{
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    const auto productId = product.info.id;
    auto& progress = getProgress (productId);
    progress.actionProgress = 0.0;

    product::VerifyResult result;
    int reasons[reasonCount] = {};

    const auto list = getFileList (product);

    // Each listed name is resolved once per run (resolving checks the path on disk).
    std::vector<juce::File> resolved;
    // Runs parallel to list->files: resolved[i] belongs to files[i], and a content file whose
    // entry is juce::File() counts as missing below.
    resolved.reserve (list->files.size());
    {
        const Tazu::OwnFiles::Batch batch;
        for (const auto& file : list->files)
            resolved.push_back (resolveListedPath (juce::String::fromUTF8 (file.name.c_str())));
    }

    if (! product.info.inDevelopment)
    {
        // Unlisted files directly in the folder of the first listed ".wks" file go. The
        // folder must lie strictly inside a registered content folder, and a file that
        // any product of the table lists is never taken.
        juce::File root;
        for (const auto& path : resolved)
            if (path != juce::File() && path.hasFileExtension (".wks"))
            {
                root = path.getParentDirectory();
                break;
            }

        bool insideContent = false;
        // isAChildOf is false for the folder itself, so a root equal to a registered folder does
        // not qualify through it.
        if (root != juce::File())
            for (const auto& [key, folder] : placeholders)
                if (isFamilyPlaceholder (key) && juce::File::isAbsolutePath (folder) && root.isAChildOf (juce::File (folder)))
                    insideContent = true;

        if (root != juce::File() && insideContent && root.isDirectory())
        {
            std::set<juce::String> listed;
            for (const auto& path : resolved)
                if (path != juce::File())
                    listed.insert (pathKey (path));

            juce::Array<juce::File> unlisted;
            const auto now = juce::Time::currentTimeMillis();
            for (const auto& f : root.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            {
                if (listed.count (pathKey (f)) != 0)
                    continue;
                // A download in progress writes beside its target; only a stale one goes.
                if (f.getFileName().endsWith (DownloadJob::partSuffix))
                    if (auto a = FileTimes::read (f); a.has_value() && now - a->modifiedMs < partFileLifetimeMs)
                        continue;
                // Also reached by a part file that is an hour old or more, or whose attributes
                // cannot be read; one of 59 minutes was skipped above.
                unlisted.add (f);
            }

            if (! unlisted.isEmpty())
            {
                std::set<juce::String> listedByAny;
                for (const auto& [otherId, other] : products)
                {
                    if (otherId == productId)
                        continue;
                    const auto list = getFileList (other); // held while the loop reads it
                    for (const auto& file : list->files)
                    {
                        const auto name = juce::String::fromUTF8 (file.name.c_str());
                        // As a file, so the key is spelled as the folder scan spells it
                        // (the listed names' "/" are the system's separator there).
                        const auto path = ::replacePlaceholders (placeholders, name);
                        if (juce::File::isAbsolutePath (path))
                            listedByAny.insert (pathKey (juce::File (path)));
                    }
                }

                for (const auto& f : unlisted)
                    if (listedByAny.count (pathKey (f)) == 0)
                        f.deleteFile();
            }
        }
    }

    // Once a folder is found missing, its other files count as missing with no further probe: 500
    // files in an absent folder cost two reads, the first file's and its parent's.
    std::map<juce::String, int> missingFolders;

    // A deep check reads the files on a few threads ahead of this loop.
    std::unique_ptr<FileVerificationReader> reader;
    if (deep)
    {
        std::vector<std::pair<juce::File, juce::int64>> toRead;
        toRead.reserve (list->files.size());
        for (size_t i = 0; i < list->files.size(); ++i)
        {
            const auto& file = list->files[i];
            const bool content = ! file.installer;
            // Installer entries get an empty path, which the reader skips, so that its indices
            // still match the list's.
            toRead.emplace_back (content ? resolved[i] : juce::File(), file.size);
        }
        reader = std::make_unique<FileVerificationReader> (std::move (toRead));
    }

    juce::int64 bytesDone = 0;
    const auto total = list->totalLength;

    for (size_t index = 0; index < list->files.size(); ++index)
    {
        const auto& file = list->files[index];
        // Stopping leaves the remaining entries' verified and sizeOnDisk as they were, and the
        // result covers only the entries visited.
        if (shouldStop && shouldStop())
            break;

        bool ok = false;
        const auto name = juce::String::fromUTF8 (file.name.c_str());

        if (file.installer)
        {
            // Formats switched off were not installed: they are not asked for.
            const auto formats = getPluginFormats();
            const auto record = withSwitchedOnFormats (PluginInstallRecord (product.info, getVst2Path()), formats.vst2, formats.vst3, formats.aax);
            if (! ::isPluginInstalled (record))
            {
                // Missing files raise a reason but not brokenFiles, which counts what is there and
                // wrong.
                ++reasons[filesMissing];
            }
            else if (isPluginUpToDate (record, product.info.version))
            {
                ok = true;
                result.presentBytes += file.size;
                ++result.presentFiles;
            }
            else
            {
                // Here the reason stands for an installed plug-in that is not up to date; no size
                // was compared.
                ++result.brokenFiles;
                ++reasons[sizeMismatch];
            }
        }
        else
        {
            const auto& path = resolved[index];
            const auto fullPath = path.getFullPathName();
            const auto folder = fullPath.upToLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
            const auto attributes = path != juce::File() && missingFolders.count (folder) == 0
                                        ? FileTimes::read (path)
                                        : std::nullopt;

            if (path == juce::File() || missingFolders.count (folder) != 0)
            {
                file.sizeOnDisk = 0; // a missing file has nothing on disk (the space check counts it)
                ++reasons[filesMissing];
            }
            else if (! attributes.has_value() || ! attributes->isFile)
            {
                // Tells a single missing file from a missing folder; only the latter is
                // remembered.
                const auto parent = FileTimes::read (path.getParentDirectory());
                if (! parent.has_value() || ! parent->isFolder)
                    ++missingFolders[folder];
                file.sizeOnDisk = 0;
                ++reasons[filesMissing];
            }
            else
            {
                const FileTimes::Attributes onDisk = *attributes;
                file.sizeOnDisk = onDisk.size;
                // A listed time of 0 means there is no date to compare. Otherwise a difference of
                // 2999 ms passes and 3000 ms does not.
                const bool datesDiffer = file.mtime != 0
                                         && std::abs (onDisk.modifiedMs - file.mtime) >= dateTolerance;

                // Size comes first because it needs no content, and it lets the deep branch take
                // onDisk.size as the listed size.
                if (onDisk.size != file.size)
                {
                    ++result.brokenFiles;
                    ++reasons[sizeMismatch];
                }
                else if (! deep)
                {
                    if (datesDiffer)
                    {
                        ++result.brokenFiles;
                        ++reasons[dateMismatch];
                    }
                    else
                    {
                        ok = true;
                    }
                }
                else
                {
                    // Blocks until the background readers finish this file. bytesRead is -1 for a
                    // file that failed and may fall short of the size when a read stopped early;
                    // both count as a read failure.
                    const auto read = reader->get (index);
                    const auto crc = read.crc;
                    if (read.bytesRead != onDisk.size)
                    {
                        ++result.brokenFiles;
                        ++reasons[contentReadFailed];
                    }
                    else if (crc != file.crc32c)
                    {
                        ++result.brokenFiles;
                        ++reasons[contentMismatch];
                    }
                    else
                    {
                        // Matching content outweighs a wrong date: the file is good and its date
                        // is set to the listed one, so a later shallow check can pass as well.
                        // Failing to set it is only logged.
                        ok = true;
                        if (datesDiffer && ! FileTimes::setModified (path, file.mtime))
                            ++reasons[dateSetFailed];
                    }
                }

                if (ok)
                {
                    result.presentBytes += onDisk.size;
                    ++result.presentFiles;
                }
            }
        }

        file.verified = ok;
        // The listed size counts whatever the outcome, so progress also advances over missing and
        // broken files.
        bytesDone += file.size;

        // Capped since the sizes may add up to more than the listed total. With 100 of 400 bytes
        // done it is 0.25, and with no total 1.0.
        const auto fraction = total > 0 ? juce::jmin (1.0, (double) bytesDone / (double) total) : 1.0;

        if (! quiet)
        {
            notifyProgress (productId, progress.actionProgress, fraction);

            if (deep)
            {
                // Stretches a deep run that is not quiet to about a second at least: at fraction
                // 0.5 after 0.2 s it sleeps 300 ms. Once a second has passed it no longer sleeps.
                const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - startMs) * 0.001;
                if (elapsed < fraction)
                    std::this_thread::sleep_for (std::chrono::milliseconds ((int) ((fraction - elapsed) * 1000.0)));
            }
        }
    }

    for (int i = 0; i < reasonCount; ++i)
        if (reasons[i] > 0)
            productlog::write (product.info.displayName + ": " + reasonTexts[i] + ": " + juce::String (reasons[i]),
                               productlog::error);

    return result;
}
