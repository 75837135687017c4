#pragma once

#include "controller/Controller.h"
#include "views/settings/GUI_FolderChooser.h"

#include <ElevatedFileOperations.h>
#include <JsonFile.h>
#include <ProductManager.h>
#include <RecordingBehaviour.h>
#include <ServerLogin.h>
#include <TestEnvironment.h>
#include <platform/Drives.h>
#include <platform/KnownFolders.h>
#include <platform/Registry.h>

#include <gtest/gtest.h>

#include <deque>

using TazuTest::pump;

/** A product manager without a service, a controller, and what the settings pages reach
    through the behaviour recorded: dialogs (errors and the drive dialog), folder
    choosers, and the volumes the pages see (two fake drives below the sandbox, far from
    its temporary folder, which counts as unsuitable for content). */
class SettingsTest : public ::testing::Test
{
protected:
    static constexpr juce::int64 terabyte = 1000LL * 1000 * 1000 * 1000;

    void SetUp() override
    {
        cleanSandbox();
        work = TazuTest::sandboxHome().getChildFile ("work").getNonexistentChildFile ("w", {}, false);
        driveC = work.getChildFile ("C");
        driveD = work.getChildFile ("D");
        driveC.createDirectory();
        driveD.createDirectory();
        setDrives ({ driveC, driveD });
        // Free space fixed, so the default library folder is always on D.
        behaviour.setContentDrives ({ { driveC, 10 * terabyte / 1000 }, { driveD, 500 * terabyte / 1000 } });

        Tazu::KnownFolders::applicationDataFolder().createDirectory();
        settingsFile = Tazu::KnownFolders::applicationDataFolder().getChildFile ("settings.json");
        settings = std::make_unique<Tazu::JsonFile> (settingsFile);
        login = std::make_unique<Tazu::ServerLogin> (Tazu::KnownFolders::applicationDataFolder(), "dorvo", "https://127.0.0.1:9");
        manager = std::make_unique<ProductManager> (*login, *settings, behaviour);
        manager->setElevatedRunnerForTesting ([] (ElevatedFileOperations&) {});
        controller = std::make_unique<Controller> (origin, behaviour, *manager);
    }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        controller.reset();
        manager.reset();
        login.reset();
        settings.reset();
        pump (20);
        cleanSandbox();
        work.deleteRecursively();
    }

    static void cleanSandbox()
    {
        Tazu::KnownFolders::makerDocumentsFolder().deleteRecursively();
        Tazu::KnownFolders::applicationDataFolder().deleteRecursively();
        Tazu::Registry::hiveFile (Tazu::Registry::Hive::currentUser).deleteFile();
    }

    /** The volumes the pages see: one per root, each on its own fake device. */
    void setDrives (const std::vector<juce::File>& roots) { behaviour.setVolumeRoots (roots); }

    /** Registers a family whose library folder is given (created). */
    void addFamily (const juce::String& family, const juce::File& libraryFolder)
    {
        libraryFolder.createDirectory();
        manager->setUserFolderRoot (work.getChildFile ("User Content").getFullPathName());
        writeLibraryFolder (family, libraryFolder);
        manager->registerFamily (family, true);
    }

    static void writeLibraryFolder (const juce::String& family, const juce::File& folder)
    {
        Tazu::JsonFile familySettings (Tazu::KnownFolders::familyFolder (family).getChildFile ("settings.json"));
        familySettings.setStdString ("/library_folder", folder.getFullPathName().toStdString());
        familySettings.save();
    }

    bool waitForDialog (size_t count = 1, int timeoutMs = 3000)
    {
        return TazuTest::pumpUntil ([&]
                                    { return dialogs.size() >= count; },
                                    timeoutMs);
    }

    bool waitForChooser (size_t count = 1, int timeoutMs = 3000)
    {
        return TazuTest::pumpUntil ([&]
                                    { return choosers.size() >= count; },
                                    timeoutMs);
    }

    juce::var storedValue (const juce::String& key) const
    {
        Tazu::JsonFile onDisk (settingsFile);
        return Tazu::getValueAtPath (onDisk.data, key, juce::var());
    }

    juce::File work, driveC, driveD, settingsFile;
    RecordingBehaviour behaviour;
    // The controller's dialogs and the pages' own errors, in the order they arrive.
    std::deque<DialogRequest>& dialogs = behaviour.dialogs;
    std::deque<AppBehaviour::FolderRequest>& choosers = behaviour.folderQuestions;
    std::deque<DialogRequest>& ownedDialogs = behaviour.ownDialogs;
    juce::Component origin;
    std::unique_ptr<Tazu::JsonFile> settings;
    std::unique_ptr<Tazu::ServerLogin> login;
    std::unique_ptr<ProductManager> manager;
    std::unique_ptr<Controller> controller;
};
