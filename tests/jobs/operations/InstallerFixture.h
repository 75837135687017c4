/*
 * Sets up a product manager against a local service that hands out signed fake installers, and
 * gives tests the means to start them and read back what they did. The static catalogue builder
 * feeds the service while the fixture is constructed; SetUp then signs in, loads the catalogue and
 * waits for the first scans before it clears the recorders. A test writes an installer with
 * writeInstaller, runs it with install and reads the outcome from installerEvents, which parses
 * the log the installer processes write. Host runs a helper process that stands for a plug-in host
 * and keeps its own record file.
 */
#pragma once

#include "ServiceFixture.h"

#include <FamilySettings.h>
#include <JsonFile.h>
#include <JsonText.h>
#include <TestSandbox.h>
#include <TestSystem.h>

/** The product manager signed in at the local service with two plug-ins that come with
    signed fake installers: "Synth 2" (Welko; VST2, VST3 and AAX) and "Fx" (Farnholt;
    VST3 only), and Welko's expansion "Synth Sounds". Every installer run is recorded in the test's own installer log. */
class InstallerTest : public ManagerTest
{
protected:
    static constexpr int synthId = 2001;
    static constexpr int fxId = 2002;
    static constexpr int soundsId = 2003;

    // Static, as is serviceOptions, because the initializer of the service member calls it before
    // the fixture is fully constructed.
    static TazuService::Catalogue makeCatalogue()
    {
        using namespace TazuService;
        Catalogue c;

        // Each call pushes a new family holding just this product, so a family key should be
        // passed only once; further products are added by hand as below.
        auto addPlugin = [&c] (const std::string& familyKey, int id, const std::string& name, const std::string& pluginName, std::vector<const char*> formats)
        {
            Family f;
            f.key = familyKey;
            f.name = familyKey;
            f.categories = { "main" };
            f.products = { id };
            c.families.push_back (f);

            Product p;
            p.id = id;
            p.familyKey = familyKey;
            p.category = "main";
            p.version = "2.0.0";
            p.previousVersion = "1.9.0";
            p.displayName = name;
            p.record["PLUGIN_FILES"] = pluginName;
            // Only the formats given here become flags in the record. The component tests rest on
            // this: Synth has three, Fx only VST3.
            for (auto* format : formats)
                p.record[format] = true;
            p.installer = Json::object();
            FileEntry e;
            // The name is built from the plug-in name, not the display name: "Synth 2" comes with
            // "$tmp$/Synth Setup.exe". writeInstaller spells out the same two names, so both
            // places must change together.
            e.name = "$tmp$/" + pluginName + " Setup.exe";
            e.installer = true;
            e.mtime = "2024-03-01T10:20:30Z";
            p.files.push_back (e);
            c.products[id] = p;
        };

        // Welko must be added first, since the lines below reach it as families[0].
        addPlugin ("WELKO", synthId, "Synth 2", "Synth", { "HAS_VST2", "HAS_VST3", "HAS_AAX" });
        addPlugin ("FARNHOLT", fxId, "Fx", "Fx", { "HAS_VST3" });

        // Welko has content too, so it has a content folder.
        c.families[0].categories.push_back ("exp");
        c.families[0].products.push_back (soundsId);
        Product sounds;
        sounds.id = soundsId;
        sounds.familyKey = "WELKO";
        sounds.category = "exp";
        sounds.version = "1.0.0";
        sounds.displayName = "Synth Sounds";
        FileEntry e;
        e.name = "$welko$/Sounds/Init.wks";
        e.size = 3000;
        e.mtime = "2024-03-01T10:20:30Z";
        sounds.files.push_back (e);
        c.products[soundsId] = sounds;

        // The size is taken from the text, so "news of the day" is announced as 15 bytes and an
        // entry can be changed without touching a number.
        for (const auto& [name, text] : autoDownloadEntries())
        {
            AutoDownload a;
            a.file.name = name;
            a.file.literal = true;
            a.file.text = text;
            a.file.size = text.size();
            c.autoDownloads.push_back (a);
        }

        User u;
        u.username = "dana@example.com";
        u.password = "correct horse";
        c.users.push_back (u);
        c.finish();
        return c;
    }

    /** The catalogue's automatic downloads: one to write, one into a missing folder, one
        that leaves its folder and one with an unknown placeholder. */
    static std::vector<std::pair<std::string, std::string>> autoDownloadEntries()
    {
        // The third name climbs two levels from the library folder, so it would land in the folder
        // above the library's parent. The test that looks for escaped.txt searches from there.
        return { { "$welko$/Tazu News.txt", "news of the day" },
                 { "$welko$/Missing Folder/News.txt", "nowhere to go" },
                 { "$welko$/../../escaped.txt", "must not be written" },
                 { "$nowhere$/News.txt", "unknown placeholder" } };
    }

    static TazuService::TestService::Options serviceOptions()
    {
        TazuService::TestService::Options o;
        o.catalogue = makeCatalogue();
        return o;
    }

    // The order matters: the toast backend and the log variable are in place before the manager
    // exists, the action listener is added before sign-in, and the plug-in folder is set once the
    // products are known.
    void SetUp() override
    {
        ASSERT_TRUE (service.ok()) << service.error();
        Tazu::setToastBackend (std::make_unique<RecordingToasts>());
        installerLog = temp / "installers.log";
        // Installers are child processes and learn of the log through the environment, so this has
        // to be set before the first one starts.
        TazuTest::setEnvironment ("TAZU_INSTALLER_LOG", installerLog.getFullPathName().toRawUTF8());

        ManagerTest::SetUp();
        useService (service.baseUrl());
        manager->addActionListener (&actions);
        ASSERT_TRUE (signIn (service.username(), service.password()));

        manager->refreshProducts();
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return recorder.count ("products") >= 1 && manager->hasProduct (fxId); }));

        // The space in "Program Files" is useful: the folder only reaches the installer as one
        // argument if it is quoted on the command line.
        vst2Folder = temp / "Program Files/VSTPlugins";
        vst2Folder.createDirectory();
        manager->setVst2Folder (vst2Folder.getFullPathName());
        waitForIdle(); // the first-run scans of the new families
        // Cleared so that tests can compare whole message lists and exact counts. setUpLog is not
        // cleared and still holds what was logged during the set-up.
        actions.messages.clear();
        recorder.events.clear();
    }

    void TearDown() override
    {
        // A test may have destroyed the manager itself. Otherwise the listener must go first,
        // because actions belongs to this class and is destroyed before the members of the base
        // class.
        if (manager != nullptr)
        {
            manager->removeActionListener (&actions);
            manager->stopAll();
        }
        ManagerTest::TearDown();
        TazuTest::setEnvironment ("TAZU_INSTALLER_LOG", nullptr);
    }

    /** The served installer of the product, written where a download puts it. */
    juce::File writeInstaller (int id, const std::string& bytes)
    {
        // Every id other than synthId gets the Fx name, so a third plug-in needs a case of its own
        // here.
        const auto name = id == synthId ? "$tmp$/Synth Setup.exe" : "$tmp$/Fx Setup.exe";
        const auto file = manager->resolveListedPath (name);
        file.getParentDirectory().createDirectory();
        // Written as raw bytes with their length, because an executable image holds zero bytes
        // that would end a text.
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    }

    // The image is requested at the moment of the call, so a signature or behaviour meant for it
    // has to be set on the service beforehand.
    juce::File writeInstaller (int id) { return writeInstaller (id, service->installerImage (id)); }

    /** Runs the installer job for the file and waits until it and what it queued ended. */
    void install (int id, const juce::File& installer)
    {
        // Starts the job directly, without a download. A time-out in waitForIdle fails the test
        // but returns only from that method, so the caller still goes on to its own checks.
        manager->startInstaller (installer.getFullPathName(), id);
        waitForIdle();
    }

    void waitForIdle (int timeoutMs = 30000)
    {
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return ! manager->isInstallerRunning() && manager->getQueueSize() == 0
                                                   && manager->getProduct (synthId).isIdle() && manager->getProduct (fxId).isIdle()
                                                   && ! manager->hasFirstRunJob ("WELKO") && ! manager->hasFirstRunJob ("FARNHOLT"); },
                                          timeoutMs));
        // The queue can look empty just before a posted verification enters it. Pumping for 100 ms
        // lets such messages through, and the second wait then covers the work they queued.
        pump (100); // verifications posted at the end
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return manager->getQueueSize() == 0 && manager->getProduct (synthId).isIdle()
                                                   && manager->getProduct (fxId).isIdle(); },
                                          timeoutMs));
    }

    /** The installer runs recorded so far ("started" and "finished" events). */
    std::vector<juce::var> installerEvents (const juce::String& event) const
    {
        // The log holds one JSON object per line. An empty or half-written line parses to a void
        // value whose "event" reads as empty text, so it is skipped, and tests can poll while an
        // installer is still writing. A missing log gives an empty list.
        std::vector<juce::var> events;
        juce::StringArray lines;
        lines.addLines (installerLog.loadFileAsString());
        for (const auto& line : lines)
            if (auto parsed = juce::JSON::parse (line); parsed["event"].toString() == event)
                events.push_back (parsed);
        return events;
    }

    // Anything but an array gives an empty list, so a missing "argv" shows up as a failed
    // comparison.
    static juce::StringArray strings (const juce::var& list)
    {
        juce::StringArray result;
        if (auto* array = list.getArray())
            for (const auto& item : *array)
                result.add (item.toString());
        return result;
    }

    /** A plug-in host of the family that answers after the delay (-1: never). */
    struct Host
    {
        juce::ChildProcess process;
        juce::File record;

        Host (const juce::String& family, int answerDelayMs, const juce::File& recordFile) : record (recordFile)
        {
            // A record left by an earlier host could already hold "ready" and end the wait below
            // too early.
            record.deleteFile();
            EXPECT_TRUE (process.start (juce::StringArray { TAZU_PLUGIN_HOST_HELPER, family, juce::String (answerDelayMs), record.getFullPathName(), "60000" },
                                        0));
            // Returns only once the helper has reported itself ready, or after ten seconds with a
            // failed expectation, so that a test does not ask before the host is up.
            EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                              { return lines().contains ("ready"); },
                                              10000));
        }
        // Destroying a juce::ChildProcess does not end the process, so without this the host would
        // live on and could answer later questions.
        ~Host() { process.kill(); }

        juce::StringArray lines() const
        {
            juce::StringArray result;
            result.addLines (record.loadFileAsString());
            // Without the empty entries the index of a line is its place among the events, which
            // tests use to check that "ready" came first.
            result.removeEmptyStrings();
            return result;
        }
    };

    // Members are constructed in this order, so the log watch starts before the service and long
    // before SetUp.
    LogWatch setUpLog; // from before the catalogue load
    TazuService::TestService service { serviceOptions() };
    ActionRecorder actions;
    juce::File installerLog;
    juce::File vst2Folder;
};
