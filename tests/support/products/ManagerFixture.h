/*
 * Builds a product manager on throwaway folders and fake drives, and records what it reports.
 * Set-up empties the sandbox, then makes the settings and the session before the manager that is
 * built on them; tear-down goes the other way round. Tests can replace the manager halfway,
 * against another service or as a restart on the same files. The recorder is attached to whichever
 * manager is current and keeps its events across such a change.
 */
#pragma once

#include <LogWatch.h>
#include <RecordingHost.h>

#include <AppIdentity.h>
#include <ContentDrives.h>
#include <ElevatedFileOperations.h>
#include <FamilySettings.h>
#include <JsonFile.h>
#include <ProductManager.h>
#include <ServerLogin.h>
#include <TestEnvironment.h>
#include <TestSandbox.h>
#include <platform/KnownFolders.h>
#include <platform/Registry.h>

#include <gtest/gtest.h>

using TazuTest::pump;

/** Records every listener call with the thread it arrived on. */
struct RecordingListener : ProductManager::Listener
{
    // Events in order of arrival, as a kind, a colon and the detail; "folders" and "products"
    // carry no detail.
    std::vector<juce::String> events;
    // Once a call has come from another thread this stays false for the rest of the test.
    bool allOnMessageThread = true;

    void note (const juce::String& event)
    {
        allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        events.push_back (event);
    }

    // Matches by prefix: "state:" counts the state events of all products, but "state:110" would
    // also count those of product 1101.
    int count (const juce::String& prefix) const
    {
        return (int) std::count_if (events.begin(), events.end(), [&] (const juce::String& e)
                                    { return e.startsWith (prefix); });
    }

    void familyChanged (const juce::String& family) override { note ("family:" + family); }
    void foldersChanged() override { note ("folders"); }
    void productsChanged() override { note ("products"); }
    void productStateChanged (int id) override { note ("state:" + juce::String (id)); }
    void fileListChanged (int id) override { note ("filelist:" + juce::String (id)); }
    void progressChanged (int id) override { note ("progress:" + juce::String (id)); }
    void queueSizeChanged (int size) override { note ("queue:" + juce::String (size)); }
    void errorReported (const juce::String& message) override { note ("error:" + message); }
    void catalogueFailed (const juce::String& reason, bool expired) override
    {
        note (juce::String (expired ? "catalogue-expired:" : "catalogue-failed:") + reason);
    }
    // Task and state are written as their enum numbers, so reordering either enum changes the
    // recorded text.
    void taskStateChanged (Task task, State state, float value) override
    {
        note ("task:" + juce::String ((int) task) + ":" + juce::String ((int) state) + ":" + juce::String (value));
    }
};

/** A product manager in the test's sandbox, with two fake content drives: "C" (10 GB free)
    and "D" (500 GB free), and the user-content root set. */
class ManagerTest : public ::testing::Test
{
protected:
    // Decimal, and 64 bits wide because 10 * gigabyte no longer fits in an int.
    static constexpr juce::int64 gigabyte = 1000000000;

    void SetUp() override
    {
        cleanSandbox();
        driveC = temp / "C";
        driveD = temp / "D";
        driveC.createDirectory();
        driveD.createDirectory();
        host.setContentDrives ({ { driveC, 10 * gigabyte }, { driveD, 500 * gigabyte } });

        userRoot = driveC.getChildFile ("User Content");
        Tazu::KnownFolders::applicationDataFolder().createDirectory(); // as the main window does
        settings = std::make_unique<Tazu::JsonFile> (Tazu::KnownFolders::applicationDataFolder().getChildFile ("settings.json"));
        // Tests that talk to a service replace this session through useService.
        login = std::make_unique<Tazu::ServerLogin> (Tazu::KnownFolders::applicationDataFolder(), Tazu::AppIdentity::productKey, "https://127.0.0.1:9");
        makeManager();
    }

    // The recorder is declared after the manager and would be destroyed before it, so the manager
    // has to let go of it and end here. The session and the settings follow, since the manager was
    // built on them.
    void TearDown() override
    {
        if (manager != nullptr)
            manager->removeListener (&recorder);
        manager.reset();
        login.reset();
        settings.reset();
        // Lets messages still waiting in the queue run before their folders are deleted.
        TazuTest::pump (20);
        cleanSandbox();
    }

    // Runs before and after a test, so files left by a run that broke off don't reach the next
    // one. The flush has to come first: a save written after the deletions would bring a folder
    // back.
    static void cleanSandbox()
    {
        FamilySettings::flushPendingSaves(); // nothing of this test lands in the next one
        Tazu::KnownFolders::makerDocumentsFolder().deleteRecursively();
        Tazu::KnownFolders::applicationDataFolder().deleteRecursively();
        Tazu::Registry::hiveFile (Tazu::Registry::Hive::currentUser).deleteFile();
        TazuTest::clearSandboxRegistry (false);
    }

    // Expects any earlier manager to be gone already. The recorder is added after the user folder
    // is set, so it doesn't hear of that change.
    void makeManager()
    {
        manager = std::make_unique<ProductManager> (*login, *settings, host);
        manager->setUserFolderRoot (userRoot.getFullPathName());
        manager->addListener (&recorder);
        // Holds the batches of the current manager alone, whereas the recorder's events are not
        // cleared.
        elevatedBatches.clear();
        // Stands in for the elevated run: a batch's creates are noted and nothing is carried out.
        manager->setElevatedRunnerForTesting ([this] (ElevatedFileOperations& batch)
                                              { elevatedBatches.push_back (batch.creates); });
    }

    /** Makes the session and the manager again against the service at baseUrl. */
    void useService (const juce::String& baseUrl)
    {
        manager->removeListener (&recorder);
        // The manager goes before the session it was given is replaced.
        manager.reset();
        login = std::make_unique<Tazu::ServerLogin> (Tazu::KnownFolders::applicationDataFolder(), Tazu::AppIdentity::productKey, baseUrl);
        makeManager();
    }

    /** Signs the session in as a Windows 10 client; true when the service accepted. */
    bool signIn (const juce::String& username, const juce::String& password)
    {
        bool done = false, ok = false;
        login->loginWithCredentials (username, password, "os=win&os-version=10.0.19045&arch=x64", [&] (Tazu::DownloadManager::DownloadResult result)
                                     {
                                         // A reply can arrive and still be a refusal, which shows
                                         // in errorMessage.
                                         ok = result.ok && login->errorMessage.empty();
                                         done = true; });
        return TazuTest::pumpUntil ([&]
                                    { return done; })
               && ok;
    }

    /** Destroys the manager (which writes its state file), runs the step, makes a new one. */
    void restartManager (const std::function<void()>& whileStopped = {})
    {
        // Session, settings and files on disk stay as they are, so the new manager starts from
        // what the old one wrote and what the step changed.
        manager->removeListener (&recorder);
        manager.reset();
        if (whileStopped)
            whileStopped();
        makeManager();
    }

    TazuTest::TempFolder temp;
    juce::File driveC, driveD, userRoot;
    std::unique_ptr<Tazu::JsonFile> settings;
    std::unique_ptr<Tazu::ServerLogin> login;
    RecordingHost host; // outlives the manager
    std::unique_ptr<ProductManager> manager;
    RecordingListener recorder;
    // One entry for each elevated batch, holding the creates it asked for.
    std::vector<juce::StringArray> elevatedBatches;
};
