#pragma once

#include "views/style/GUI_LookAndFeel.h"

#include <JsonFile.h>
#include <ProductManager.h>
#include <RecordingBehaviour.h>
#include <ServerLogin.h>
#include <TestEnvironment.h>
#include <platform/KnownFolders.h>
#include <testing/TestService.h>

#include <gtest/gtest.h>

#include <deque>

using TazuTest::pump;

/** The local content service, a session signed in to it and a real product manager whose
    catalogue has been read, in the test's sandbox with a roomy fake content drive. The
    behaviour records the dialogs (a confirmation behind a setting that is off is
    answered with its last button and only counted) and gives the drive and its space. */
class ServiceManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (service.ok()) << service.error();
        Tazu::KnownFolders::applicationDataFolder().createDirectory();
        drive = temp / "D";
        drive.createDirectory();
        settings = std::make_unique<Tazu::JsonFile> (Tazu::KnownFolders::applicationDataFolder().getChildFile ("settings.json"));
        behaviour = std::make_unique<RecordingBehaviour> (settings.get());
        behaviour->setContentDrives ({ { drive, 500'000'000'000 } });
        behaviour->setFreeBytes ([] (const juce::File&)
                                 { return (juce::int64) 500'000'000'000; });
        login = std::make_unique<Tazu::ServerLogin> (Tazu::KnownFolders::applicationDataFolder(), "dorvo", service.baseUrl());
        ASSERT_TRUE (signIn());

        manager = std::make_unique<ProductManager> (*login, *settings, *behaviour);
        manager->setUserFolderRoot (drive.getChildFile ("User Content").getFullPathName());
        manager->setAutoUpdate (false);
        manager->refreshProducts();
        ASSERT_TRUE (TazuTest::pumpUntil ([this]
                                          { return manager->getProductIds().size() >= 10 && manager->getFamilies().size() == 3; },
                                          20000));
    }

    void TearDown() override
    {
        if (manager != nullptr)
            manager->stopAll();
        manager.reset();
        login.reset();
        behaviour.reset();
        settings.reset();
        TazuTest::pumpUntil ([]
                             { return false; },
                             20);
        Tazu::KnownFolders::makerDocumentsFolder().deleteRecursively();
        Tazu::KnownFolders::applicationDataFolder().deleteRecursively();
    }

    bool signIn()
    {
        bool done = false, ok = false;
        login->loginWithCredentials (service.username(), service.password(), "os=win&os-version=10.0.19045&arch=x64", [&] (Tazu::DownloadManager::DownloadResult result)
                                     {
                                         ok = result.ok && login->errorMessage.empty();
                                         done = true; });
        return TazuTest::pumpUntil ([&]
                                    { return done; })
               && ok;
    }

    TazuService::TestService service;
    TazuTest::TempFolder temp;
    juce::File drive;
    std::unique_ptr<Tazu::JsonFile> settings;
    std::unique_ptr<RecordingBehaviour> behaviour;
    std::unique_ptr<Tazu::ServerLogin> login;
    std::unique_ptr<ProductManager> manager;
};

/** A top-level component the size of a main window, drawn with the application's look and
    feel, on the (Xvfb) desktop: the dialogs open over it. */
class DialogHost : public juce::Component
{
public:
    DialogHost()
    {
        setLookAndFeel (&lookAndFeel);
        setOpaque (true);
        setSize (1280, 800);
        addToDesktop (juce::ComponentPeer::windowHasDropShadow);
        setVisible (true);
    }

    ~DialogHost() override
    {
        removeFromDesktop();
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1b2026)); }

    /** Writes what the window shows to the build's screenshot folder; true when written. */
    bool saveScreenshot (const juce::String& name)
    {
        const juce::File folder (TAZU_SCREENSHOT_DIR);
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        const auto image = createComponentSnapshot (getLocalBounds(), true, 1.0f);
        juce::FileOutputStream out (file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    }

    GUI_LookAndFeel lookAndFeel;
};

/** The first child of a type, searched depth first. */
template <typename Type>
Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* hit = dynamic_cast<Type*> (child))
            return hit;
        if (auto* deeper = findChild<Type> (*child))
            return deeper;
    }
    return nullptr;
}
