/*
 * Makes real dumps by crashing a child process, then lets CrashReporter upload them to a local
 * test service. crashChild returns the dump path that the child printed before it crashed, and the
 * fixture's upload sets up a reporter, starts the upload and pumps messages until the outcome
 * arrives. The time in an outcome matters as much as the success flag, because it is what the next
 * run takes as its starting point. Faults added to the service before an upload produce the
 * failures.
 */
#include "NetworkTestSupport.h"
#include "TestHttpsServer.h"

#include <CrashReporter.h>
#include <MinidumpReader.h>
#include <platform/FileCreationTime.h>

#include <testing/TestService.h>

#include <gtest/gtest.h>

#include <optional>

using namespace TazuTest;

namespace
{
/** Crashes a child process that set up the reporter for this folder and version. The
    program's own version resource, where dumps take it from there, must say the same. */
juce::File crashChild (const juce::File& folder, const juce::String& version, const char* program = TAZU_CRASH_CHILD)
{
    juce::ChildProcess child;
    if (! child.start (juce::StringArray { program, folder.getFullPathName(), version }))
        return {};
    // The path is the last line, so other output before it does no harm. With no output the index
    // is -1, for which StringArray gives an empty string, and the result is an empty File that
    // fails the callers' existence checks.
    auto lines = juce::StringArray::fromLines (child.readAllProcessOutput().trim());
    const auto path = lines[lines.size() - 1];
    child.waitForProcessToFinish (10000);
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

struct Outcome
{
    bool success = false;
    juce::Time newest;
};

class CrashReporterTest : public ::testing::Test
{
protected:
    TazuService::TestService service { ipv4Only() };
    TempFolder dumps;

    std::optional<Outcome> upload (Tazu::CrashReporter& reporter, juce::Time last, int userId = 999999)
    {
        reporter.setup ("dorvo", "Tazu Dorvo", "3.1.8", dumps.get(), userId, juce::String (service.baseUrl()) + "/crash/");
        // Stays empty if the callback never comes, so callers can tell silence from a reported
        // failure.
        std::optional<Outcome> outcome;
        reporter.startUpload (10, last, [&outcome] (bool ok, juce::Time newest)
                              { outcome = Outcome { ok, newest }; });
        pumpUntil ([&]
                   { return outcome.has_value(); },
                   20000);
        return outcome;
    }
};
} // namespace

TEST_F (CrashReporterTest, ACrashingChildLeavesADumpCarryingTheVersion)
{
    const auto dump = crashChild (dumps.get(), "3.1.8");
    ASSERT_TRUE (dump.existsAsFile()) << dump.getFullPathName();
    EXPECT_TRUE (dump.getFileName().startsWith ("Tazu Dorvo 3.1.8 " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d")));
    EXPECT_TRUE (dump.hasFileExtension ("dmp"));

    juce::MemoryBlock image;
    ASSERT_TRUE (dump.loadFileAsData (image));
    EXPECT_TRUE (Tazu::MinidumpReader::carriesVersion (image, "3.1.8"));
    // The same image must fail for a neighbouring version, otherwise a reader that accepts
    // everything would pass.
    EXPECT_FALSE (Tazu::MinidumpReader::carriesVersion (image, "3.1.7"));

    // The exception stream names the access violation.
    const auto* bytes = static_cast<const juce::uint8*> (image.getData());
    // Puts the value together byte by byte, since offsets in a dump need not be aligned for a
    // direct 32-bit read.
    auto u32 = [bytes] (size_t o)
    { return (juce::uint32) bytes[o] | (juce::uint32) bytes[o + 1] << 8 | (juce::uint32) bytes[o + 2] << 16 | (juce::uint32) bytes[o + 3] << 24; };
    bool foundException = false;
    for (juce::uint32 i = 0; i < u32 (8); ++i)
    {
        // The stream count is at offset 8, the directory's position at 12, and each entry takes 12
        // bytes: type, size, position. Within the exception stream the thread id comes first and
        // the exception code 8 bytes in.
        const auto entry = u32 (12) + 12 * i;
        if (u32 (entry) == 6)
        {
            foundException = true;
            EXPECT_EQ (u32 (u32 (entry + 8) + 8), 0xC0000005u);
            EXPECT_NE (u32 (u32 (entry + 8)), 0u) << "thread id";
        }
    }
    EXPECT_TRUE (foundException);

    // A second set-up on the same day picks a new name.
    const auto second = crashChild (dumps.get(), "3.1.8");
    EXPECT_TRUE (second.existsAsFile());
    EXPECT_NE (second, dump);
}

TEST_F (CrashReporterTest, UploadsTheZippedDumpWithItsFieldsAndSkipsOtherVersions)
{
    ASSERT_TRUE (service.ok()) << service.error();
    const auto ours = crashChild (dumps.get(), "3.1.8");
    // Keeps the creation times of the two dumps apart, as the newest one is compared further down.
    juce::Thread::sleep (20);
    // Needs a program of its own: the version is read from the module record in the dump, so
    // passing "9.9.9" to the usual child might not be enough.
    const auto other = crashChild (dumps.get(), "9.9.9", TAZU_CRASH_CHILD_9_9_9);
    ASSERT_TRUE (ours.existsAsFile() && other.existsAsFile());
    (dumps / "junk.dmp").replaceWithText ("MDMP too short");

    LogWatch log;
    Tazu::CrashReporter reporter;
    auto outcome = upload (reporter, juce::Time (0));
    ASSERT_TRUE (outcome.has_value());
    EXPECT_TRUE (outcome->success);

    // The newest time covers the skipped files too, the foreign version and the junk, so the next
    // run does not look at them again.
    const auto newest = juce::jmax (Tazu::getFileCreationTime (ours), Tazu::getFileCreationTime (other), Tazu::getFileCreationTime (dumps / "junk.dmp"));
    EXPECT_EQ (outcome->newest, newest);

    auto uploads = service->crashUploads();
    ASSERT_EQ (uploads.size(), 1u);
    EXPECT_EQ (uploads[0].fields["product"], "dorvo");
    EXPECT_EQ (uploads[0].fields["platform"], "win");
    EXPECT_EQ (uploads[0].fields["version"], "3.1.8");
    EXPECT_EQ (uploads[0].fields["userID"], "999999");
    EXPECT_EQ (uploads[0].contentType, "application/zip");
    EXPECT_EQ (uploads[0].fileName, (ours.getFileNameWithoutExtension() + ".zip").toStdString());

    // The stream refers to the upload's bytes without copying them, so uploads has to outlive the
    // zip reader.
    juce::MemoryInputStream zipped (uploads[0].data.data(), uploads[0].data.size(), false);
    juce::ZipFile zip (zipped);
    ASSERT_EQ (zip.getNumEntries(), 1);
    EXPECT_EQ (zip.getEntry (0)->filename, ours.getFileName());
    std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (0));
    ASSERT_NE (entry, nullptr);
    juce::MemoryBlock unpacked, original;
    entry->readIntoMemoryBlock (unpacked);
    ours.loadFileAsData (original);
    EXPECT_EQ (unpacked, original);

    EXPECT_EQ (log.countContaining ("Uploading crash log: " + ours.getFullPathName()), 1);
    EXPECT_TRUE (ours.existsAsFile()) << "dumps are never deleted";

    // The next run with that time finds nothing new.
    Tazu::CrashReporter next;
    // Starting from the reported time, the run succeeds with nothing to send: the time comes back
    // unchanged and the service still holds one upload.
    auto again = upload (next, outcome->newest);
    ASSERT_TRUE (again.has_value());
    EXPECT_TRUE (again->success);
    EXPECT_EQ (again->newest, outcome->newest);
    EXPECT_EQ (service->crashUploads().size(), 1u);
}

TEST_F (CrashReporterTest, NoUserIdOrAFailedUploadReportsFailure)
{
    crashChild (dumps.get(), "3.1.8");
    {
        LogWatch log;
        Tazu::CrashReporter reporter;
        auto outcome = upload (reporter, juce::Time (0), 0);
        ASSERT_TRUE (outcome.has_value());
        EXPECT_FALSE (outcome->success);
        // Without a user id nothing is sent or logged, and the time does not advance, so the dump
        // is still due in a later run.
        EXPECT_EQ (outcome->newest, juce::Time (0));
        EXPECT_EQ (log.countContaining ("Uploading crash log"), 0);
        EXPECT_TRUE (service->requestsTo ("/crash/").empty());
    }

    TazuService::Fault fault;
    fault.path = "/crash/";
    fault.status = 500;
    service->addFault (fault);
    Tazu::CrashReporter reporter;
    // A start other than zero shows that the given time is handed back, not a default one.
    const auto since = juce::Time (1000);
    auto outcome = upload (reporter, since);
    ASSERT_TRUE (outcome.has_value());
    EXPECT_FALSE (outcome->success);
    EXPECT_EQ (outcome->newest, since);
    // One dump and one request: a failed upload is not repeated within the run.
    EXPECT_EQ (service->requestsTo ("/crash/").size(), 1u);
}

TEST_F (CrashReporterTest, AReplyNestedTooDeeplyIsAFailedUploadNotACrash)
{
    crashChild (dumps.get(), "3.1.8");
    TestHttpsServer other;
    Tazu::CrashReporter reporter;
    // Set up by hand because the fixture's upload always points at the test service, while the
    // nested reply comes from the other server.
    reporter.setup ("dorvo", "Tazu Dorvo", "3.1.8", dumps.get(), 999999, juce::String (other.localhostUrl()) + "/deep-json");
    std::optional<Outcome> outcome;
    reporter.startUpload (10, juce::Time (0), [&outcome] (bool ok, juce::Time newest)
                          { outcome = Outcome { ok, newest }; });
    ASSERT_TRUE (pumpUntil ([&]
                            { return outcome.has_value(); },
                            20000));
    EXPECT_FALSE (outcome->success);
    EXPECT_EQ (outcome->newest, juce::Time (0));
}

TEST_F (CrashReporterTest, AFailureAfterASuccessReportsTheTimeOfTheUploadedDump)
{
    const auto first = crashChild (dumps.get(), "3.1.8");
    juce::Thread::sleep (20);
    const auto second = crashChild (dumps.get(), "3.1.8");
    ASSERT_TRUE (first.existsAsFile() && second.existsAsFile());

    // The order of the two faults matters. This one covers a single request and changes nothing in
    // it, so the first upload succeeds and the second meets the 500 below.
    TazuService::Fault passFirst; // the first upload goes through unchanged
    passFirst.path = "/crash/";
    passFirst.times = 1;
    service->addFault (passFirst);
    TazuService::Fault failRest;
    failRest.path = "/crash/";
    failRest.status = 500;
    service->addFault (failRest);

    Tazu::CrashReporter reporter;
    auto outcome = upload (reporter, juce::Time (0));
    ASSERT_TRUE (outcome.has_value());
    EXPECT_FALSE (outcome->success);

    auto uploads = service->crashUploads();
    ASSERT_EQ (uploads.size(), 1u);
    // Either dump may go first, so the file name of the stored upload tells which creation time to
    // expect.
    const auto uploaded = uploads[0].fileName == (first.getFileNameWithoutExtension() + ".zip").toStdString() ? first : second;
    EXPECT_EQ (outcome->newest, Tazu::getFileCreationTime (uploaded));
    // Both dumps were tried, though only one was stored.
    EXPECT_EQ (service->requestsTo ("/crash/").size(), 2u);
}

TEST_F (CrashReporterTest, DestroyingTheReporterDuringAnUploadPostsNothing)
{
    crashChild (dumps.get(), "3.1.8");
    TazuService::Fault slow;
    slow.path = "/crash/";
    // Far longer than the wait below, so the reporter is destroyed while the reply is still
    // outstanding.
    slow.delayMs = 20000;
    service->addFault (slow);

    // Lives outside the reporter's block, so that a late callback would be seen here and not write
    // to a dead variable.
    bool called = false;
    {
        Tazu::CrashReporter reporter;
        reporter.setup ("dorvo", "Tazu Dorvo", "3.1.8", dumps.get(), 999999, juce::String (service.baseUrl()) + "/crash/");
        reporter.startUpload (1, juce::Time (0), [&] (bool, juce::Time)
                              { called = true; });
        ASSERT_TRUE (pumpUntil ([&]
                                { return ! service->requestsTo ("/crash/").empty(); },
                                10000));
    }
    ASSERT_TRUE (TazuTest::pumpPosted()); // what it posted before it went has arrived
    EXPECT_FALSE (called);
}
