/*
 * Runs fake installers through the product manager and checks the command line they get, when they
 * are refused, what is recorded afterwards and how the manager behaves while one hangs. Most tests
 * prepare the service or a plug-in host, start the installer job and compare three sources: the
 * installer's own log, the messages to the recorders and the program log. The installer log grows
 * within a test unless it is deleted, so counts of runs there are totals. Further tests cover the
 * question whether a plug-in is running and the automatic downloads that the set-up triggers.
 */
#include "InstallerFixture.h"

#include <BuildSettings.h>
#include <platform/CodeSignature.h>
#include <platform/NamedEvent.h>

#include <algorithm>

#include <iostream>

namespace
{
// The space before the dropped digit stays and another precedes the version, hence the two spaces.
const juce::String synthLabel = "Synth  2.0.0"; // "Synth 2" loses its trailing digit
const juce::String fxLabel = "Fx 2.0.0";
// The signature check and the start of a process take seconds under Wine on a busy machine.
constexpr int installerStartMs = 60000;

/** True when the installer check accepts an image whose signer nobody here trusts: Wine's
    WinVerifyTrust compares the digest but follows no certificate chain. */
bool anySignerIsTrusted (const std::string& wronglySigned, const juce::File& folder)
{
    // The caller must pass an image signed with the wrong key: only then does a valid result mean
    // that the signer is not looked at.
    const auto file = folder.getChildFile ("other-signer.exe");
    file.replaceWithData (wronglySigned.data(), wronglySigned.size());
    return Tazu::CodeSignature::checkFile (file) == Tazu::CodeSignature::Result::valid;
}
} // namespace

TEST_F (InstallerTest, TheServedInstallersAreSignedWithTheBuildsKey)
{
    // Compares the key built into the program with the one the service signs with, as hex text.
    // The check below then goes through a real file, as the installer job's check needs one too.
    EXPECT_EQ (Tazu::BuildSettings::signingPublicKeyHex().toStdString(), TazuService::TestService::signingPublicKeyHex());
    // The platform's own check of a downloaded installer (the build's key here, Authenticode on Windows).
    const auto image = service->installerImage (synthId);
    const auto file = temp / "served.exe";
    ASSERT_TRUE (file.replaceWithData (image.data(), image.size()));
    EXPECT_EQ (Tazu::CodeSignature::checkFile (file), Tazu::CodeSignature::Result::valid);
}

TEST_F (InstallerTest, AnOlderPluginIsUpdatedThroughItsSignedInstaller)
{
    ASSERT_TRUE (service->writeInstalledPlugins (synthId, vst2Folder.getFullPathName().toStdString(), TazuService::previousRevision));
    // With a delay of -1 the host notes the question but never answers, so the installer is
    // expected to go ahead.
    Host host ("WELKO", -1, temp / "host.txt"); // running, but no plug-in of the family is loaded

    LogWatch log;
    // The status is set by hand, so the test does not depend on a scan noticing the older plug-in
    // files.
    manager->getProduct (synthId).status = product::Instance::update;
    manager->queueDownload (synthId, false);
    ASSERT_GE (manager->getQueuePosition (synthId), 0);
    // Waits for the message rather than for idleness, since it marks the end of the whole chain of
    // download and installer run. waitForIdle then covers the verification that follows.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return actions.messages.contains ("install:finished"); },
                                      60000));
    waitForIdle();

    const auto started = installerEvents ("started");
    ASSERT_EQ (started.size(), 1u);
    const auto installer = manager->resolveListedPath ("$tmp$/Synth Setup.exe");
    // The folder arrives without quotes, although the logged command line below has them around
    // it: they only keep the path together as one argument.
    EXPECT_EQ (strings (started[0]["argv"]), juce::StringArray ("/verysilent", "/sp-", "/DIR=" + vst2Folder.getFullPathName()));
    EXPECT_EQ (started[0]["dir"].toString(), vst2Folder.getFullPathName());
    EXPECT_FALSE (started[0].hasProperty ("components"));
    EXPECT_EQ ((int) installerEvents ("finished").at (0)["exitCode"], 0);
    EXPECT_EQ (log.count ("Running installer: \"" + installer.getFullPathName() + "\" /verysilent /sp- /DIR=\""
                              + vst2Folder.getFullPathName() + "\"",
                          Tazu::INFO),
               1);

    // The messages in order, the family's record, and the plug-in now current.
    EXPECT_EQ (actions.messages, juce::StringArray ("install:start:" + synthLabel, "install:finished"));
    // JsonFile reads the saved file, so a write still pending would make the checks below see the
    // state before the install.
    FamilySettings::flushPendingSaves(); // saved off the message thread
    Tazu::JsonFile family (FamilySettings::fileFor ("WELKO"));
    EXPECT_EQ (family.getString ("/vst2path", {}), vst2Folder.getFullPathName());
    EXPECT_EQ (family.getString ("/version", {}), "2.0.0");
    EXPECT_EQ (manager->getProduct (synthId).status.load(), product::Instance::installed);
    EXPECT_TRUE (installer.existsAsFile()); // the job keeps the installer

    // The host was asked before the run and heard of the new content after the download.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return host.lines().contains ("new_content"); },
                                      5000));
    // The host's record begins with "ready", so its other lines were written while it was up.
    EXPECT_EQ (host.lines().indexOf ("ready"), 0);
    EXPECT_TRUE (host.lines().contains ("asked"));
}

// Each row sets the switches, runs one installer and compares its full argument list. When all
// formats the product has are switched on, no components argument is expected; otherwise the
// argument lists those left on. For Synth without VST2 that is "/COMPONENTS=vst3,aax". Fx has only
// VST3, so with VST3 on the argument is absent although the other two are off, and with VST3 off
// the list is empty.
TEST_F (InstallerTest, ComponentsFollowTheFormatSwitches)
{
    struct Case
    {
        int id;
        bool vst2, vst3, aax;
        const char* components; // nullptr: no components argument
    };
    const Case cases[] = {
        { synthId, true, true, true, nullptr },
        { synthId, false, true, true, "/COMPONENTS=vst3,aax" },
        { synthId, true, false, false, "/COMPONENTS=vst2" },
        { synthId, false, false, false, "/COMPONENTS=" },
        { fxId, false, true, false, nullptr }, // only the product's own formats count
        { fxId, true, false, true, "/COMPONENTS=" },
    };

    // The installer log is kept across the rows, so the expected total rises by one with each: 1
    // after the first row, 6 after the last.
    size_t runs = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + (c.vst2 ? " vst2" : "") + (c.vst3 ? " vst3" : "") + (c.aax ? " aax" : ""));
        ProductManager::PluginFormats formats;
        formats.vst2 = c.vst2;
        formats.vst3 = c.vst3;
        formats.aax = c.aax;
        manager->setPluginFormats (formats);

        install (c.id, writeInstaller (c.id));
        const auto started = installerEvents ("started");
        ASSERT_EQ (started.size(), ++runs);

        juce::StringArray expected ("/verysilent", "/sp-", "/DIR=" + vst2Folder.getFullPathName());
        if (c.components != nullptr)
            expected.add (c.components);
        // Comparing the whole list also catches an extra argument or a changed order, and back()
        // is this row's run because install waited for it.
        EXPECT_EQ (strings (started.back()["argv"]), expected);
    }
}

TEST_F (InstallerTest, AFailingInstallerIsReportedAndTheProductVerifiedDeeply)
{
    // Set before writeInstaller asks for the image, so that the run below shows this behaviour.
    service->setInstallerBehaviour (synthId, { { "exitCode", 3 } });
    LogWatch log;
    install (synthId, writeInstaller (synthId));

    ASSERT_EQ (installerEvents ("finished").size(), 1u);
    EXPECT_EQ ((int) installerEvents ("finished")[0]["exitCode"], 3);
    // A failed run sends the same two messages as a good one. The difference lies in the error
    // event, the log line and the version that stays unrecorded.
    EXPECT_EQ (actions.messages, juce::StringArray ("install:start:" + synthLabel, "install:finished"));
    EXPECT_EQ (recorder.count ("error:" + synthLabel + " failed to install."), 1);
    // At least one, since other work may report a queue of the same length.
    EXPECT_GE (recorder.count ("queue:1"), 1); // the deep verification's queue item
    EXPECT_TRUE (log.contains ("Installer exit code 3", Tazu::ERR));
    FamilySettings::flushPendingSaves(); // saved off the message thread
    Tazu::JsonFile family (FamilySettings::fileFor ("WELKO"));
    // The default, an empty text, comes back because no version was saved.
    EXPECT_EQ (family.getString ("/version", {}), ""); // no install recorded
}

// Four images that must be refused are tried on one service, then a valid one. The last run shows
// that the refusals came from the images and not from something else in the set-up.
TEST_F (InstallerTest, UnsignedWronglySignedAndAlteredInstallersNeverRun)
{
    struct Case
    {
        const char* what;
        // A function rather than ready bytes, because the signature is a setting of the shared
        // service and must be made just before the image is requested.
        std::function<std::string()> bytes;
    };
    const Case cases[] = {
        { "unsigned", [&]
          { service->setInstallerSignature (synthId, TazuService::InstallerSignature::none); return service->installerImage (synthId); } },
        { "another key", [&]
          { service->setInstallerSignature (synthId, TazuService::InstallerSignature::wrongKey); return service->installerImage (synthId); } },
        { "altered by the service", [&]
          { service->setInstallerSignature (synthId, TazuService::InstallerSignature::altered); return service->installerImage (synthId); } },
        { "one byte changed", [&]
          {
              // The case before left the service on altered images. This one needs a valid image,
              // so that the changed byte is its only fault.
              service->setInstallerSignature (synthId, TazuService::InstallerSignature::valid);
              auto image = service->installerImage (synthId);
              // Flips a single bit in the middle, for example 0x41 to 0x61. The length stays the
              // same, so only a check over the content can notice.
              image[image.size() / 2] ^= 0x20;
              return image;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Cleared for each case, since exactly one error is expected from each and they all carry
        // the same text.
        recorder.events.clear();
        actions.messages.clear();
        LogWatch log;
        const auto bytes = c.bytes();
        // Where the platform check accepts any signer, this case cannot fail the way it should, so
        // it alone is left out and the note says why. The other three still run.
        if (juce::String (c.what) == "another key" && anySignerIsTrusted (bytes, temp.get()))
        {
            std::cout << "skipped: " << c.what << ": this system's signature check trusts any signer (no chain check)\n";
            continue;
        }
        const auto installer = writeInstaller (synthId, bytes);
        install (synthId, installer);

        // The installer log is not cleared between cases, so a run in an earlier case would show
        // here as well.
        EXPECT_TRUE (installerEvents ("started").empty());
        EXPECT_TRUE (log.contains ("Installer not started, ", Tazu::ERR));
        EXPECT_EQ (recorder.count ("error:" + synthLabel + " failed to install."), 1);
    }

    // The same file, correctly signed, runs.
    service->setInstallerSignature (synthId, TazuService::InstallerSignature::valid);
    install (synthId, writeInstaller (synthId));
    // Exactly one run in total, so the refused images before it started nothing.
    EXPECT_EQ (installerEvents ("started").size(), 1u);
}

TEST_F (InstallerTest, ARunningPluginOfTheFamilyStopsTheInstaller)
{
    {
        // Answers 5 ms after being asked. The enclosing block ends this host before the second
        // half, where its answer would stop the installer again.
        Host host ("WELKO", 5, temp / "host.txt");
        LogWatch log;
        install (synthId, writeInstaller (synthId));

        EXPECT_TRUE (installerEvents ("started").empty());
        EXPECT_EQ (recorder.count ("error:" + synthLabel + " is currently running. Please exit your DAW before installing."), 1);
        EXPECT_FALSE (actions.messages.contains ("install:start:" + synthLabel));
        EXPECT_GE (recorder.count ("queue:1"), 1); // deep verification instead
        EXPECT_TRUE (host.lines().contains ("answered"));
    }

    // A host of another family does not answer for this one, and a silent one lets it run.
    Host other ("FARNHOLT", 0, temp / "other.txt");
    // The Farnholt host would answer at once if it were asked, so its record must hold no "asked",
    // while the silent Welko host must show one.
    Host silent ("WELKO", -1, temp / "silent.txt");
    recorder.events.clear();
    install (synthId, writeInstaller (synthId));
    // The first half started nothing, so the total of one is this run.
    EXPECT_EQ (installerEvents ("started").size(), 1u);
    EXPECT_EQ (recorder.count ("error:"), 0);
    EXPECT_TRUE (silent.lines().contains ("asked"));
    EXPECT_FALSE (other.lines().contains ("asked"));
}

TEST_F (InstallerTest, AQuoteInTheVst2FolderIsRefusedBeforeAnyInstallerRuns)
{
    // The folder is placed between quotes on the command line. This text would close them early
    // and turn /DIR="folder" into /DIR="folder" /COMPONENTS="", an argument the user never chose.
    manager->setVst2Folder (vst2Folder.getFullPathName() + "\" /COMPONENTS=\"");
    LogWatch log;
    install (synthId, writeInstaller (synthId));

    EXPECT_TRUE (installerEvents ("started").empty());
    EXPECT_TRUE (log.contains ("VST2 folder holds a double quote", Tazu::ERR));
    EXPECT_EQ (recorder.count ("error:" + synthLabel + " failed to install."), 1);
}

TEST_F (InstallerTest, RunningPluginQueriesAnswerOnTheMessageThread)
{
    // Puts one question to all families and returns what the callback got, after checking that it
    // came on the message thread and just once.
    auto ask = [&]
    {
        struct Answer
        {
            int calls = 0;
            juce::String family;
            bool running = false;
        };
        // Shared with the callback, which may still run after this function has given up waiting.
        // A local captured by reference would be gone by then.
        auto answer = std::make_shared<Answer>();
        manager->isAnyPluginRunning ([answer] (const juce::String& family, bool running)
                                     {
                                         EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
                                         ++answer->calls;
                                         answer->family = family;
                                         answer->running = running; });
        EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                          { return answer->calls > 0; },
                                          5000));
        // Keeps pumping after the first answer, so that a second call of the callback would be
        // counted.
        pump (200);
        EXPECT_EQ (answer->calls, 1);
        return *answer;
    };

    auto none = ask();
    // With no host running, the callback still comes, with an empty family and false.
    EXPECT_EQ (none.family, "");
    EXPECT_FALSE (none.running);

    // Once every question and answer pulse is over, the next question is a pulse of its own.
    const Tazu::NamedEvent pulses[] = { Tazu::NamedEvent ("com.tazu.farnholt.ask_is_running"),
                                        Tazu::NamedEvent ("com.tazu.welko.ask_is_running"),
                                        Tazu::NamedEvent ("com.tazu.dorvo.is_running_yes") };
    const auto pulsesOver = [&]
    {
        // Polls until none of the three events is set, and returns false if that does not happen
        // in time.
        return TazuTest::pumpUntil ([&]
                                    { return std::none_of (std::begin (pulses), std::end (pulses), [] (const auto& p)
                                                           { return p.isSet(); }); });
    };
    // A host that started while the last question was still held would answer it late,
    // into the next question's window.
    ASSERT_TRUE (pulsesOver());
    Host host ("WELKO", 0, temp / "host.txt"); // the second family in sorted order
    // The families come sorted, FARNHOLT before WELKO. Placing the host in the second one shows
    // that the search goes on after a family that gives no answer.
    const auto families = manager->getFamilies();
    ASSERT_EQ (families.size(), 2u);
    EXPECT_EQ (families[1], "WELKO");
    ASSERT_TRUE (pulsesOver());
    auto found = ask();
    EXPECT_EQ (found.family, "WELKO");
    EXPECT_TRUE (found.running);

    // Empty until the callback runs, which keeps "not answered yet" apart from "answered with
    // false".
    std::optional<bool> single;
    ASSERT_TRUE (pulsesOver());
    // The key is given in lower case on purpose of the check below: it must still find the host of
    // WELKO.
    manager->isPluginRunning ("welko", [&] (bool running)
                              { single = running; });
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return single.has_value(); },
                                      5000));
    EXPECT_TRUE (*single);
}

// The set-up has already triggered the downloads, so the first part only waits for their results
// and reads setUpLog, which has been watching since before the catalogue load.
TEST_F (InstallerTest, AutomaticDownloadsAreWrittenOnlyWhereTheirNameAllows)
{
    const auto library = juce::File (manager->getFamilyFolder ("welko"));
    const auto news = library.getChildFile ("Tazu News.txt");
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return news.existsAsFile(); }));
    // The downloads need not end in the order listed, so the failed one is waited for separately.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return setUpLog.contains ("Missing Folder"); }));
    EXPECT_EQ (news.loadFileAsString(), "news of the day");

    EXPECT_EQ (setUpLog.count ("Write failed: " + library.getChildFile ("Missing Folder/News.txt").getFullPathName()
                                   + ". Folder does not exist or is not writeable.",
                               Tazu::ERR),
               1);
    EXPECT_FALSE (library.getChildFile ("Missing Folder").exists()); // no folder is made
    EXPECT_TRUE (setUpLog.contains ("Refusing listed path \"$welko$/../../escaped.txt\"", Tazu::ERR));
    // A refused name is named as listed.
    for (const char* refused : { "$welko$/../../escaped.txt", "$nowhere$/News.txt" })
        EXPECT_EQ (setUpLog.count ("Write failed: " + juce::String (refused) + ". Folder does not exist or is not writeable.", Tazu::ERR), 1) << refused;
    // A refused name has no resolved path, and a message built from that would name nothing. This
    // makes sure none does.
    EXPECT_EQ (setUpLog.count ("Write failed: . Folder does not exist or is not writeable.", Tazu::ERR), 0);
    // "$welko$/../../escaped.txt" leads two folders above the library, so the search starts there
    // and goes down through all subfolders.
    EXPECT_EQ (library.getParentDirectory().getParentDirectory().findChildFiles (juce::File::findFiles, true, "escaped.txt").size(), 0);
    // Four entries less two refused names leave two requests. The one for the missing folder is
    // among them: it is fetched, and only the writing fails.
    EXPECT_EQ (service->requestsTo ("/auto/").size(), 2u); // refused names are not even fetched

    // A new library folder gets every recorded download again.
    const auto moved = driveC.getChildFile ("New Welko Library");
    moved.createDirectory();
    manager->setLibraryFolder ("WELKO", moved, false);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return moved.getChildFile ("Tazu News.txt").existsAsFile(); }));
    EXPECT_EQ (moved.getChildFile ("Tazu News.txt").loadFileAsString(), "news of the day");
    // Lets the work started by the change of folder end before the test is torn down.
    waitForIdle();
}

TEST_F (InstallerTest, TheInstallRecordHoldsTheFolderTheInstallerWasGiven)
{
    // The delay leaves time to change the folder setting between the installer's start and its
    // end.
    service->setInstallerBehaviour (synthId, { { "delayMs", 1500 } });
    const auto given = vst2Folder.getFullPathName();
    const auto later = temp / "Later VSTPlugins";
    later.createDirectory();

    // Not install(), which would return only after the run had ended, too late to change the
    // setting during it.
    manager->startInstaller (writeInstaller (synthId).getFullPathName(), synthId);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! installerEvents ("started").empty(); },
                                      installerStartMs));
    manager->setVst2Folder (later.getFullPathName()); // while the installer runs
    waitForIdle();

    ASSERT_EQ (installerEvents ("finished").size(), 1u);
    EXPECT_EQ (installerEvents ("started")[0]["dir"].toString(), given);
    FamilySettings::flushPendingSaves(); // saved off the message thread
    Tazu::JsonFile family (FamilySettings::fileFor ("WELKO"));
    // The record must hold the folder from the command line. Reading the setting again at the end
    // of the run would give the later one, where nothing was installed.
    EXPECT_EQ (family.getString ("/vst2path", {}), given);
    EXPECT_EQ (family.getString ("/version", {}), "2.0.0");
}

TEST_F (InstallerTest, AHungInstallerHoldsUpNeitherAResetNorAStopNorTheManagersEnd)
{
    struct Case
    {
        const char* name;
        // Takes the owning pointer by reference, so that one of the cases can destroy the manager
        // itself.
        std::function<void (std::unique_ptr<ProductManager>&)> action;
    };
    // The manager's end must stay last: it leaves the pointer null, and the loop uses the manager
    // at the start of each case.
    const Case cases[] = {
        { "stop all", [] (std::unique_ptr<ProductManager>& m)
          { m->stopAll(); } },
        { "reset", [] (std::unique_ptr<ProductManager>& m)
          { m->reset(); } },
        { "the manager's end", [] (std::unique_ptr<ProductManager>& m)
          { m.reset(); } },
    };

    service->setInstallerBehaviour (synthId, { { "hang", 1 } });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A reset drops the loaded products, so the catalogue is fetched again before the next
        // installer can be started.
        if (! manager->hasProduct (synthId))
        {
            manager->refreshProducts();
            ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                              { return manager->hasProduct (synthId); }));
        }
        // Removes the run of the case before. Otherwise the wait below would end at once and
        // started[0] would give the old process id.
        installerLog.deleteFile();
        LogWatch log;
        manager->startInstaller (writeInstaller (synthId).getFullPathName(), synthId);
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return ! installerEvents ("started").empty(); },
                                          installerStartMs));
        const auto pid = (int) installerEvents ("started")[0]["pid"];
        ASSERT_GT (pid, 0);

        // Without a bounded wait this never returns (and ctest's time-out fails the test).
        c.action (manager);

        // After the last case there is no manager left to ask, so the null test has to come first.
        EXPECT_TRUE (manager == nullptr || ! manager->isInstallerRunning());
        EXPECT_TRUE (TazuTest::processIsRunning (pid)) << "the installer is left running, not killed";
        EXPECT_TRUE (log.contains ("Installer still running, no longer waited for: ", Tazu::WARN));
        // Giving up the wait is not a failed install. The recorder is not cleared between cases,
        // so this covers the earlier ones too.
        EXPECT_EQ (recorder.count ("error:" + synthLabel + " failed to install."), 0);
        FamilySettings::flushPendingSaves(); // saved off the message thread
        Tazu::JsonFile family (FamilySettings::fileFor ("WELKO"));
        EXPECT_EQ (family.getString ("/version", {}), ""); // nothing recorded for an unfinished run

        // A hung installer does not end by itself. The next case also writes its image to the same
        // path, which Windows refuses while the program there is running.
        TazuTest::killProcess (pid);
    }
}
