/*
 * Prepares a dump file for a crash of this run and, after a delay, sends earlier dumps to a
 * server. startUpload() stores the time mark and arms a one-shot timer, which starts the
 * low-priority thread. There run() collects the matching dumps, uploads them one by one until the
 * first failure and posts the outcome with a new time mark. The thread reads the settings without
 * a lock, so setup() must come first; the lock guards just the pointer to the running upload.
 */
#include "CrashReporter.h"

#include "ReplyLimits.h"

#include "CurlInputStream.h"
#include "MinidumpReader.h"
#include "RequestBody.h"
#include <AppIdentity.h>
#include <JsonText.h>
#include <Logging.h>

#include <Utf8Text.h>
#include <platform/CrashDumpWriter.h>
#include <platform/FileCreationTime.h>
#include <platform/KnownFolders.h>

namespace Tazu
{

CrashReporter::CrashReporter() : juce::Thread ("CrashReporter") {}

CrashReporter::~CrashReporter()
{
    // The order matters: with the timer stopped no new thread can start, and the exit signal must
    // be set before the lock is taken, so that uploadDump() either sees it or has already
    // published its stream for cancelling.
    stopTimer();
    signalThreadShouldExit();
    {
        const juce::ScopedLock sl (lock);
        if (runningUpload != nullptr)
            runningUpload->cancel();
    }
    waitForThreadToExit (-1);
}

void CrashReporter::setup (const juce::String& productKey, const juce::String& namePrefix, const juce::String& versionText, const juce::File& dumpFolder, int user, const juce::String& url)
{
    product = productKey;
    prefix = namePrefix;
    version = versionText;
    userId = user;
    uploadUrl = url;
    dumpFolders.add (dumpFolder);

    if (dumpFolder.getFullPathName().isEmpty())
        return;

    dumpFolder.createDirectory();
    const auto name = prefix + " " + version + " " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d");
    // If the name is taken, a number in brackets is added, so an earlier dump of the same day is
    // not overwritten.
    const auto dump = dumpFolder.getNonexistentChildFile (name, ".dmp", true);

    if (CrashDumpWriter::prepare (dump, version))
    {
        preparedDump = dump;
        CrashDumpWriter::install();
    }
}

void CrashReporter::startUpload (int delayMs, juce::Time last, Callback cb)
{
    lastUpload = last;
    callback = std::move (cb);
    // A delay of zero or less becomes 1 ms, so the upload still starts from the timer.
    startTimer (juce::jmax (1, delayMs));
}

void CrashReporter::timerCallback()
{
    stopTimer();
    if (! isThreadRunning())
        startThread (juce::Thread::Priority::low);
}

juce::Array<juce::File> CrashReporter::collectDumps()
{
    juce::Array<juce::File> selected;

    for (auto& folder : dumpFolders)
    {
        if (folder.getFullPathName().isEmpty())
            continue;

        for (auto& entry : juce::RangedDirectoryIterator (folder, false, "*.dmp", juce::File::findFiles))
        {
            const auto file = entry.getFile();
            const auto created = getFileCreationTime (file);
            // The mark itself is excluded, so the dump that set it is not sent twice.
            if (created <= lastUpload)
                continue;
            // Moves before the version check, so dumps of other versions also fall behind the mark
            // after a successful run.
            if (created > newest)
                newest = created;

            juce::MemoryBlock image;
            if (! file.loadFileAsData (image))
                continue;
            if (MinidumpReader::carriesVersion (image, version))
                selected.add (file);
        }
    }
    return selected;
}

void CrashReporter::run()
{
    const auto since = lastUpload;
    newest = since;

    auto latestUploaded = since;
    bool success = true;

    const auto dumps = collectDumps();
    if (dumps.isEmpty())
        Logging::logMessage ("No new crash logs to upload", LogLevel::INFO);

    for (auto& dump : dumps)
    {
        if (threadShouldExit() || ! uploadDump (dump))
        {
            success = false;
            break;
        }
        latestUploaded = juce::jmax (latestUploaded, getFileCreationTime (dump));
    }

    // After a failure newest is left out, because it may belong to a dump that was not sent.
    const auto reported = success ? juce::jmax (latestUploaded, newest) : latestUploaded;

    if (threadShouldExit() || ! callback)
        return;

    // Copied so that the posted call does not touch the reporter, which may be gone by then.
    auto cb = callback;
    juce::MessageManager::callAsync ([cb, success, reported]
                                     { cb (success, reported); });
}

bool CrashReporter::uploadDump (const juce::File& dump)
{
    if (userId == 0)
        return false;

    Logging::logMessage ("Uploading crash log: " + dump.getFullPathName(), LogLevel::INFO);

    const auto archive = KnownFolders::temporaryFolder().getNonexistentChildFile (dump.getFileNameWithoutExtension(), ".zip", true);
    {
        juce::ZipFile::Builder builder;
        builder.addFile (dump, 9, dump.getFileName());

        std::unique_ptr<juce::FileOutputStream> out (new juce::FileOutputStream (archive, 16384));
        if (! out->openedOk())
        {
            Logging::logMessage ("Could not create temp file: " + archive.getFullPathName(), LogLevel::ERR);
            archive.deleteFile();
            return false;
        }
        // The comma operator flushes first, so that an error in the last buffered bytes shows in
        // the status.
        if (! builder.writeToStream (*out, nullptr) || (out->flush(), out->getStatus().failed()))
        {
            // Closes the file first, as Windows will not delete one that is open here.
            out.reset();
            Logging::logMessage ("Could not write to temp file: " + archive.getFullPathName(), LogLevel::ERR);
            archive.deleteFile();
            return false;
        }
    }

    juce::MemoryBlock zipped;
    archive.loadFileAsData (zipped);

    MultipartForm form;
    form.addField ("product", product);
    form.addField ("platform", Tazu::AppIdentity::osKey);
    form.addField ("version", version);
    form.addField ("userID", juce::String (userId));
    form.addFile ("files", archive.getFileName(), "application/zip", zipped);

    const auto url = juce::URL::createWithoutParsing (uploadUrl).withPOSTData (form.build());
    CurlInputStream stream (url, true);
    stream.withExtraHeaders (form.getContentTypeHeader()).withConnectionTimeout (5000);

    {
        const juce::ScopedLock sl (lock);
        if (threadShouldExit())
        {
            archive.deleteFile();
            return false;
        }
        runningUpload = &stream;
    }

    juce::MemoryBlock answer;
    const bool tooLarge = ! ReplyLimits::readWhole (stream, answer, ReplyLimits::crashUploadAnswer, "Crash upload answer");
    const auto reply = Utf8Text::toString (answer);
    const bool failed = stream.isError() || tooLarge;

    {
        const juce::ScopedLock sl (lock);
        // Cleared before the stream goes out of scope, or the destructor could cancel a dead
        // object.
        runningUpload = nullptr;
    }

    archive.deleteFile();

    // The project's parser: JUCE's recurses once per nesting level of the reply.
    const auto json = parseJson (reply);
    // Success needs a transfer without error and a JSON object whose status is "success"; any
    // other reply counts as a failed upload.
    return ! failed && json.getDynamicObject() != nullptr && json.getProperty ("status", {}).toString() == "success";
}

} // namespace Tazu
