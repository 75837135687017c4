/*
 * Downloads one product: it fetches and caches the file list, checks what is on disk, then repeats
 * transfer and verification until the content is verified or a stop, a failure or the round limit
 * ends it. Received bytes pass through report into a sink per file; checkFile compares size and
 * checksum and hands content files to the DownloadCommits writer, whose outcomes return through
 * takeCommitResults. The flags failed, writeFailure, permanentFailure and cancelled decide how a
 * round and the job end. cancel may arrive while runJob works, and the destructor tells the
 * manager the outcome.
 */
#include "DownloadJob.h"

#include "../Crc32cStream.h"
#include "../FileTimes.h"
#include "../ProductFolders.h"
#include "../ProductLog.h"
#include "../ProductManagerInternal.h"
#include "DownloadCommits.h"
#include "DownloadJobSink.h"
#include "DownloadTemporaries.h"
#include "PluginLocations.h"
#include "VerifyJob.h"

#include <AppIdentity.h>
#include <BuildSettings.h>
#include <CurlInputStream.h>
#include <FileWrites.h>
#include <GlobalNotifications.h>
#include <JsonText.h>
#include <OwnFiles.h>
#include <ReplyLimits.h>
#include <ServerLogin.h>
#include <Utf8Text.h>

#include <random>

namespace
{
constexpr const char* appVersion = Tazu::AppIdentity::version;
constexpr const char* platformKey = Tazu::AppIdentity::platformKey;
constexpr int fileListTimeoutMs = 5000;
// Limit of transfer-and-verify rounds in runJob: attempt counts from 0 and the loop ends when it
// reaches 4, so at most five rounds run.
constexpr int maxAttemptRounds = 5;
constexpr int transferTries = 5;
// Attempts in a row without any reply after which a host's files are not tried again.
constexpr int hostConnectFailureLimit = 4;
constexpr juce::int64 progressIntervalMs = 50;

// Keeps query parameters out of the log: "a/b.bin?k=1" becomes "a/b.bin".
juce::String withoutQuery (const juce::URL& url)
{
    return url.toString (true).upToFirstOccurrenceOf ("?", false, false);
}

// Without a message manager nothing would run the destructor's asynchronous call, so a missing one
// counts as quitting.
bool applicationIsQuitting()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->hasStopMessageBeenSent();
}

} // namespace

ProductManager::DownloadJob::DownloadJob (ProductManager& ownerIn, int id)
    : juce::ThreadPoolJob ("DownloadJob"), owner (&ownerIn), productId (id), weakOwner (&ownerIn)
{
    auto& product = owner->getProduct (productId);
    name = product.info.displayName;

    // Held until the constructor returns, so others that take the lock see the queue entry
    // together with the reset progress.
    const juce::ScopedLock lock (owner->queueLock);
    owner->queue.add ({ &product, QueueItem::download });
    owner->sendQueueSizeChange (owner->queue.size());

    product.action = product::Instance::queued;
    owner->sendStateUpdate (productId);

    product.progress.completion = 0.0;
    product.progress.fileFraction = 0.0;
    product.progress.downloadedBytes = 0;

    const auto pass = owner->downloadPass.load();
    const auto list = owner->getFileList (product); // held while the loop reads it
    for (const auto& file : list->files)
    {
        // Installers are stamped whether verified or not. The stamp ties a file to the current
        // download pass; cancel sets it back to 0.
        if (! file.installer && file.verified)
            continue;
        file.pass = pass;
        file.downloadedBytes = 0;
    }
}

ProductManager::DownloadJob::~DownloadJob()
{
    if (! applicationIsQuitting())
    {
        // A job removed by stopAll or reset (run or not) ends as cancelled: it is neither
        // named as completed nor announced as new content.
        const bool wasCancelled = cancelledByUser.load() || (! ranToEnd.load() && ! failed.load());
        // The call runs after this job is gone, so it carries copies of the flags and a weak
        // reference to the manager, which may be gone by then too.
        juce::MessageManager::callAsync (
            [weak = weakOwner, id = productId, wasCancelled, remove = removeFiles.load(), wasFailed = failed.load()]
            {
                if (auto* manager = weak.get())
                    manager->downloadFinished (id, wasCancelled, remove, wasFailed);
            });
    }
    fileList.reset();
}

bool ProductManager::DownloadJob::shouldStop() const
{
    return cancelled || shouldExit();
}

// Without a list the answer is false. Installers are left out, so a list holding nothing but
// installers counts as verified and needs no second round.
bool ProductManager::DownloadJob::allContentVerified() const
{
    if (fileList == nullptr)
        return false;
    for (const auto& file : fileList->files)
        if (! file.installer && ! file.verified)
            return false;
    return true;
}

juce::ThreadPoolJob::JobStatus ProductManager::DownloadJob::runJob()
{
    auto& product = owner->getProduct (productId);
    const ResolvedListedPaths::Scope resolvedNames (listedPaths);

    const auto reply = loadFileList();
    if (reply.isEmpty())
    {
        // No list: a failed download (not named as completed), unless it was stopped; it
        // says why and shows the message of every other failed download.
        if (! shouldStop())
        {
            failed = true;
            productlog::write (name + ": Failed to download: " + listFailure, productlog::error);
            owner->sendError ("Failed to download \"" + name + "\".");
        }
        // A job told to exit by the pool leaves ranToEnd false, which the destructor reads as
        // cancelled unless failed is set.
        ranToEnd = ! shouldExit();
        return jobHasFinished;
    }

    processFileList (reply);

    // Queued without a cached list, the free-space check had nothing to count: it counts
    // the list fetched now.
    if (! listWasKnown && ! shouldStop() && ! owner->hasRoomToDownload (productId))
    {
        // Set before the cancel is posted: cancel records a cancellation by the user only while
        // failed is false, so this job ends as failed.
        failed = true;
        owner->post ([self = productId] (ProductManager& m)
                     { m.cancel (self, false); });
        ranToEnd = ! shouldExit();
        return jobHasFinished;
    }

    for (int attempt = 0;; ++attempt)
    {
        productlog::write (name + juce::String::formatted (": Download Attempt %d", attempt + 1), productlog::info);

        const bool transferred = downloadFiles();
        resolveListedPaths(); // the disk may have changed while the transfers ran
        if (! transferred)
        {
            productlog::write (name + ": Failed to download", productlog::error);
            break;
        }

        owner->verifyFiles (product, false, true, nullptr);

        // verifyFiles has just renewed the verified flags, so another round leaves out the content
        // files that arrived whole. failed is tested because a write failure inside the round has
        // already been reported.
        if (allContentVerified() || shouldStop() || failed || attempt >= maxAttemptRounds - 1)
            break;
    }

    if (! shouldStop())
    {
        // Runs after a failed transfer too, since the content may be complete all the same. The
        // test of failed below avoids reporting one failure twice.
        verifyDownload();
        if (! allContentVerified() && ! failed)
            failDownload (false, false);
    }

    // A job stopped from outside (stopAll, reset) did not complete either.
    if (! failed && ! shouldStop())
        productlog::write (name + ": Download completed successfully", productlog::info);

    ranToEnd = ! shouldExit();

    return jobHasFinished;
}

// Returns the reply only when it arrived whole and was parsed into fileList. An empty string means
// that the job was cancelled or that listFailure holds the reason.
juce::String ProductManager::DownloadJob::loadFileList()
{
    owner->updateProduct (productId, [] (product::Instance& p)
                          { p.action = product::Instance::downloading; });

    juce::String reply;
    if (! cancelled)
    {
        const auto address = Tazu::BuildSettings::serviceBaseUrl() + "/products/urls/" + appVersion + "/" + platformKey
                             + "/" + juce::String (productId) + "/";
        Tazu::CurlInputStream stream (juce::URL::createWithoutParsing (address), false);
        stream.withExtraHeaders (owner->serverLogin.getCookieHeader()).withConnectionTimeout (fileListTimeoutMs);
        {
            const juce::ScopedLock lock (listRequestLock);
            listRequest = &stream; // cancel() ends a waiting request at once
        }
        // Closes the gap before listRequest was set. cancel sets cancelled first and looks at
        // listRequest afterwards: if it came too early to find the stream, the flag is seen here;
        // if it came later, it cancels the stream itself.
        if (cancelled)
            stream.cancel();

        // Only a complete 200 reply is a file list: an error page never replaces the list.
        const bool connected = stream.connect (nullptr);
        const auto status = connected ? stream.getStatusCode() : 0;
        if (connected && status == 200)
        {
            juce::MemoryBlock body;
            if (Tazu::ReplyLimits::readWhole (stream, body, Tazu::ReplyLimits::fileList, name + ": file list")
                && ! stream.isError())
                reply = Tazu::Utf8Text::toString (body);
        }
        if (reply.isEmpty())
        {
            const auto error = stream.getErrorText();
            // The first reason that applies is named: the transfer's own error text, then a status
            // other than 200 (503 gives "HTTP Error 503"), then an empty reply.
            listFailure = "the file list could not be loaded ("
                          + (error.isNotEmpty() ? error : status > 0 && status != 200 ? "HTTP Error " + juce::String (status)
                                                                                      : juce::String ("empty reply"))
                          + ")";
        }

        // The stream is a local variable, so the pointer is cleared under the lock before it goes
        // out of scope; otherwise cancel could call into a destroyed stream.
        const juce::ScopedLock lock (listRequestLock);
        listRequest = nullptr;
    }

    if (reply.isNotEmpty() && ! cancelled)
    {
        // Read before the reply is parsed, so it tells whether a list was loaded earlier; runJob
        // repeats the free-space check only when none was.
        listWasKnown = owner->getFileList (owner->getProduct (productId))->loaded;
        listDocument = Tazu::parseJson (reply);
        fileList = owner->parseFileListDocument (productId, listDocument);
        if (fileList != nullptr)
            return reply;
        listFailure = "the file list could not be read";
    }

    owner->verifyProduct (productId, true, false);
    return {};
}

void ProductManager::DownloadJob::processFileList (const juce::String& reply)
{
    auto document = listDocument.isObject() ? listDocument : Tazu::parseJson (reply);
    // document refers to the same reference-counted object; clearing the member keeps the job from
    // holding the parsed tree during the transfers.
    listDocument = juce::var();
    if (auto* object = document.getDynamicObject())
    {
        // The download addresses are already in fileList->urls, so the transfers still find them
        // while the copy cached on disk goes without.
        object->removeProperty ("urls");
        const auto cache = getCachedFileList (productId);
        if (! cache.getParentDirectory().createDirectory()
            || ! Tazu::writeTextInPlace (cache, Tazu::toJsonText (document)))
            productlog::write ("Write failed: " + cache.getFullPathName(), productlog::error);
    }

    resolveListedPaths();

    // Only one download runs at a time: a temporary file beside a listed target is left
    // from a download that was killed.
    {
        std::vector<juce::File> targets;
        targets.reserve (fileList->files.size());
        for (const auto& file : fileList->files)
            targets.push_back (owner->resolveListedPath (juce::String::fromUTF8 (file.name.c_str())));
        downloadtemps::removeStale (targets, 0);
    }

    auto& product = owner->getProduct (productId);
    product.progress.downloadedBytes = 0;

    owner->verifyFiles (product, false, true, [this]
                        { return shouldExit(); });

    int queued = 0;
    const auto pass = owner->downloadPass.load();
    for (const auto& file : fileList->files)
    {
        const bool installer = file.installer;
        // Content already on disk counts as downloaded in full: with 30 of 100 MB verified, the
        // listed files start with 30 MB done.
        if (! installer && file.verified)
            file.downloadedBytes = file.size;
        if (installer || ! file.verified)
        {
            file.pass = pass;
            ++queued;
        }
    }

    if (queued > 0)
        productlog::write (juce::String (queued) + " files queued for download ", productlog::info);
}

bool ProductManager::DownloadJob::downloadFiles()
{
    // The transfer object belongs to the manager and is created on first use, so that consecutive
    // downloads can share it.
    if (owner->multiCurl == nullptr)
    {
        owner->multiCurl = std::make_unique<Tazu::MultiplexedCurl> (owner->connections);
        owner->multiCurl->userAgent = juce::String (Tazu::AppIdentity::userAgent);
    }
    auto& curl = *owner->multiCurl;

    // These two describe a single round. writeFailure is not reset, as it comes together with
    // failed, which ends the rounds.
    permanentFailure = false;
    hostUnreachable = false;
    curl.onDownloadSpeed = [this] (double bytesPerSecond)
    { owner->downloadSpeed = bytesPerSecond; };
    curl.shouldGiveUp = [this] (int status)
    {
        // A status such as 403 ends the whole round as a permanent failure, while 404, 499 and 503
        // return false and leave the file open to another try.
        if (status < 499 && status != 404)
        {
            permanentFailure = true;
            return true;
        }
        return false;
    };
    curl.shouldAbort = [this]
    {
        // Collected while transfers run, so that a write that failed on the writer thread sets
        // writeFailure and ends the round early instead of after the last file.
        takeCommitResults();
        return shouldStop() || permanentFailure || writeFailure;
    };
    curl.maxAttempts = transferTries;
    curl.maxHostConnectFailures = hostConnectFailureLimit;
    curl.callbacksTakeData = true; // every piece goes to its sink at once
    curl.setMaxParallel (owner->connections);

    std::vector<std::pair<const product::File*, juce::String>> pairs;
    for (const auto& file : fileList->files)
    {
        if (! file.installer && file.verified)
            continue;

        // Addresses are keyed by checksum, so files with equal checksums share one. A file without
        // an address is skipped and stays unverified, which in the end fails the download.
        const auto url = fileList->urls.find ((int) file.crc32c);
        if (url == fileList->urls.end())
        {
            productlog::write ("Download URL missing for: " + juce::String::fromUTF8 (file.name.c_str()), productlog::error);
            continue;
        }
        pairs.emplace_back (&file, juce::String::fromUTF8 (url->second.c_str()));
    }

    std::mt19937 random (std::random_device {}());
    // Shuffles the transfer order, each pair swapping with one at or before its own place. For
    // three pairs i is 2, then 1; for none or one the body does not run.
    for (size_t i = pairs.size(); i-- > 1;)
        std::swap (pairs[i], pairs[std::uniform_int_distribution<size_t> (0, i) (random)]);

    sinks.clear();
    {
        const std::lock_guard<std::mutex> held (madeFolders.lock);
        madeFolders.paths.clear();
    }
    commits = std::make_unique<DownloadCommits>();
    for (auto& [file, url] : pairs)
        addUrl (curl, *file, url);

    curl.run();
    // A permanent failure is not among the conditions: files already received and checked in such
    // a round are still put in place.
    if (shouldStop() || writeFailure)
        commits->dropWaiting(); // nothing more is written for a stopped or failed round
    // The order matters: finish lets the last outcomes arrive before they are collected, the
    // results point to sinks and so are read before those are cleared, and the sinks let go of the
    // writer before it is destroyed.
    commits->finish();
    takeCommitResults();
    for (auto& sink : sinks)
    {
        sink->writeThrough (nullptr); // the writer is idle: what is left goes here
        sink->discard();
    }
    sinks.clear();
    commits.reset();

    auto& product = owner->getProduct (productId);
    product.progress.lastUpdateMs = juce::Time::currentTimeMillis();
    owner->updateDownloadProgress (product);

    curl.shouldAbort = nullptr;
    curl.onDownloadSpeed = nullptr;
    if (const auto error = curl.takeLastErrorText(); error.isNotEmpty())
        productlog::write (error, productlog::error);

    // This job is still in the pool and counts itself, so 1 means that no other download follows
    // to reuse the object.
    if (owner->downloadPool.getNumJobs() == 1)
        owner->multiCurl.reset();

    // An unreachable host would cost the next rounds as much again.
    return ! permanentFailure && ! hostUnreachable;
}

void ProductManager::DownloadJob::addUrl (Tazu::MultiplexedCurl& curl, const product::File& file, juce::String url)
{
    auto sink = std::make_unique<DownloadJobSink> (owner->resolveListedPath (juce::String::fromUTF8 (file.name.c_str())),
                                                   file.size,
                                                   &madeFolders);
    // The callback keeps this plain pointer. It stays valid when the vector grows, as the sink
    // itself does not move, and sinks is cleared only after the transfers have run.
    auto* s = sink.get();
    sinks.push_back (std::move (sink));
    if (! file.installer)
        s->writeThrough (commits.get()); // an installer is written in line: it is started at once

    curl.addTransfer (juce::URL::createWithoutParsing (url),
                      [this, &file, s] (Tazu::MultiplexedCurl::Transfer& t)
                      { report (t, file, *s); });
}

// Receives each piece of a transfer, the restart after a failed attempt and the end. Data and end
// are tested separately, so a call carrying both writes its bytes before the file is checked.
void ProductManager::DownloadJob::report (Tazu::MultiplexedCurl::Transfer& t, const product::File& file, DownloadJobSink& sink)
{
    if (! t.data.empty())
    {
        // Bytes go to the disk as they arrive (a large content file's through the writer
        // thread, at most DownloadCommits::maxWaitingBytes waiting).
        if (! writeFailure && ! sink.isInvalid() && ! sink.write (t.data.data(), t.data.size()))
        {
            // Later pieces of every file are dropped once this is set, and shouldAbort ends the
            // round. A sink whose name was refused never gets here, as its bytes are discarded
            // without a write.
            writeFailure = true;
            productlog::write ("Write failed: " + sink.getTarget().getFullPathName(), productlog::error);
            sink.discard();
            // Only a content file's failure is reported as a permission problem of the library
            // folder; an installer is not written there.
            failDownload (true, ! file.installer, sink.wasOutOfSpace());
        }
        t.data.clear();
    }
    else if (! t.finished && t.bytesReceived == 0)
    {
        sink.restart(); // a failed attempt: the next one starts afresh
    }

    if (t.finished)
    {
        hostUnreachable = hostUnreachable || t.hostGaveUp;
        if (t.errorText.isNotEmpty())
            productlog::write (t.errorText + ": " + juce::String::fromUTF8 (file.name.c_str()), productlog::error);
        // After a true result the writer may be using the sink, so this thread leaves it alone
        // until finish; otherwise it is discarded at once.
        const bool handedOver = t.ok && ! writeFailure && checkFile (file, t.url, t.bytesReceived, sink);
        if (! handedOver)
            sink.discard();
    }

    file.downloadedBytes = t.bytesReceived;

    // The sum runs over the whole list: reports are coalesced to one per interval, also
    // when many small files end in it; downloadFiles reports the final figure.
    auto& product = owner->getProduct (productId);
    const auto now = juce::Time::currentTimeMillis();
    if (now - product.progress.lastUpdateMs.load() >= progressIntervalMs)
    {
        product.progress.lastUpdateMs = now;
        owner->updateDownloadProgress (product);
    }
}

// True means that the sink now belongs to the writer, not that the file was good: an installer
// gives false even when it was written and started, as its sink is done with here.
bool ProductManager::DownloadJob::checkFile (const product::File& file, const juce::URL& url, juce::int64 received, DownloadJobSink& sink)
{
    if (received != file.size)
    {
        productlog::write ("wrong size: " + withoutQuery (url) + " (expected: " + juce::String (file.size)
                               + " / actual: " + juce::String (received) + ")",
                           productlog::error);
        return false;
    }

    file.verified = false;
    const auto targetPath = sink.getTarget().getFullPathName();
    if (sink.isInvalid())
        return false; // the listed name was refused (and logged) when it was resolved

    auto& product = owner->getProduct (productId);

    if (! file.installer)
    {
        const auto crc = sink.crc();
        if (crc != file.crc32c)
        {
            productlog::write ("wrong crc: " + withoutQuery (url) + " (expected: " + juce::String (file.crc32c)
                                   + " / actual: " + juce::String (crc) + ")",
                               productlog::error);
            return false;
        }

        // Written on the writer thread; takeCommitResults reports how it went.
        commits->add (sink, file.mtime, sink.heldBytes());
        // verified stays false for now; the verifyFiles call after the round settles it from what
        // reached the disk.
        return true;
    }

    const auto formats = owner->getPluginFormats();
    const auto record = withSwitchedOnFormats (PluginInstallRecord (product.info, owner->getVst2Path()), formats.vst2, formats.vst3, formats.aax);
    // Not a failure: failed stays unset, and installerStarted stays false, so verifyDownload
    // verifies the product itself.
    if (isPluginUpToDate (record, product.info.version))
        return false; // that version is installed: nothing is written, no installer runs

    // Committed on this thread because the installer needs its file in place before startInstaller
    // is called.
    if (sink.commit (0) == DownloadJobSink::Commit::failed)
    {
        writeFailure = true;
        productlog::write ("Write failed: " + targetPath, productlog::error);
        failDownload (true, false, sink.wasOutOfSpace());
        return false;
    }

    file.verified = true;
    file.sizeOnDisk = file.size;
    installerStarted = true;
    owner->startInstaller (targetPath, productId);
    return false;
}

// Runs on the download's thread, both from shouldAbort during the transfers and once after finish.
// Outside a round there is no writer and nothing to collect. A file written without its date is
// only logged, as its content is in place.
void ProductManager::DownloadJob::takeCommitResults()
{
    if (commits == nullptr)
        return;
    for (const auto& r : commits->takeResults())
    {
        const auto targetPath = r.sink->getTarget().getFullPathName();
        if (r.commit == DownloadJobSink::Commit::failed)
        {
            productlog::write ("Write failed: " + targetPath, productlog::error);
            // Further failures of the same round are logged but do not raise another message or
            // cancel again.
            if (! writeFailure)
            {
                writeFailure = true;
                failDownload (true, true, r.sink->wasOutOfSpace());
            }
        }
        else if (r.commit == DownloadJobSink::Commit::writtenWithoutDate)
        {
            productlog::write ("Set date failed: " + targetPath, productlog::error);
        }
    }
}

void ProductManager::DownloadJob::verifyDownload()
{
    // A plug-in whose installer runs is verified by the installer job when it has run; one
    // whose installed version is current (no installer needed) is verified here, or it
    // would stay "update" and be updated again at every start.
    if (owner->getProduct (productId).info.category == "main" && installerStarted)
        return;

    // Called directly instead of being queued, so the verification has ended when runJob looks at
    // the result.
    VerifyJob verify (*owner, productId, false, false, false);
    verify.runJob();
}

// Marks the job failed, tells the user unless the job was cancelled, and posts the cancellation:
// of this product alone, or with stopAll of everything queued, since a folder that cannot be
// written would fail the others as well.
void ProductManager::DownloadJob::failDownload (bool stopAll, bool permissionError, bool outOfSpace)
{
    failed = true;

    if (! owner->hasProduct (productId))
    {
        productlog::write ("Invalid product id: " + juce::String (productId), productlog::error);
        return;
    }

    if (! cancelled)
    {
        if (permissionError || outOfSpace)
            ProductManager::forgetWriteAccess(); // the folders are probed again

        if (outOfSpace)
        {
            // The same dialog as a permission error, naming the real cause and the folder.
            const auto& product = owner->getProduct (productId);
            // Without permissionError the file was an installer, so the full disk is the one with
            // the temporary folder and not the library's.
            const auto folder = (permissionError ? owner->getLibraryFolderOf (juce::String::fromUTF8 (product.info.family.c_str()))
                                                 : ProductFolders::temporary())
                                    .getFullPathName();
            productlog::write (name + ": the disk is full: " + folder, productlog::error);
            const auto message = "permission_error:" + folder + ":Failed to download *" + name
                                 + "*.\n\nThe disk is full: there is not enough free space for *" + folder
                                 + "*.\n\nFree some space on that drive and try again.";
            owner->post ([message] (ProductManager& m)
                         { m.sendActionMessage (message); });
        }
        else if (permissionError)
        {
            const auto& product = owner->getProduct (productId);
            const auto folder = owner->getLibraryFolderOf (product.info.familyKey())
                                    .getFullPathName();
            const auto message = "permission_error:" + folder + ":Failed to download *" + name
                                 + "*.\n\nTazu Dorvo can not create files in *" + folder
                                 + "*.\n\nEnsure you have write access to this folder and try again.";
            owner->post ([message] (ProductManager& m)
                         { m.sendActionMessage (message); });
        }
        else
        {
            owner->sendError ("Failed to download \"" + name + "\".");
        }
    }

    // Cancellations are posted by product id: queue items may be gone by then.
    juce::Array<int> ids;
    {
        const juce::ScopedLock lock (owner->queueLock);
        for (const auto& item : owner->queue)
            ids.add (item.product->info.id);
    }

    const auto self = productId;
    owner->post (
        [stopAll, ids, self] (ProductManager& m)
        {
            if (! stopAll)
            {
                m.cancel (self, false);
                return;
            }
            const juce::ScopedLock lock (m.queueLock);
            // Goes through the copied ids, so changes to the queue do not disturb the loop; the
            // product queued last is cancelled first. The lock is re-entrant, so code called from
            // here may take it again.
            for (int i = ids.size(); --i >= 0;)
                m.cancel (ids[i], false);
        });
}

void ProductManager::DownloadJob::resolveListedPaths()
{
    std::vector<juce::String> names;
    names.reserve (fileList->files.size());
    for (const auto& file : fileList->files)
        names.push_back (juce::String::fromUTF8 (file.name.c_str()));
    listedPaths.resolve (owner->placeholders, names);
}

// Callable while runJob works; it sets flags and interrupts a waiting list request but does not
// wait for the job to end. The result tells whether the job had been cancelled before: false on
// the first call, true on a second. After a failure it does not count as cancelled by the user.
bool ProductManager::DownloadJob::cancel (bool shouldRemoveFiles)
{
    // The loop holds the list: another thread may replace the product's list meanwhile.
    const auto list = owner->getFileList (owner->getProduct (productId));
    for (const auto& file : list->files)
        file.pass = 0;
    removeFiles = shouldRemoveFiles;
    if (! failed)
        cancelledByUser = true;
    const auto wasCancelled = cancelled.exchange (true);

    const juce::ScopedLock lock (listRequestLock);
    if (listRequest != nullptr)
        listRequest->cancel();
    return wasCancelled;
}
