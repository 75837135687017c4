#pragma once

#include "ManagerFixture.h"

#include "controller/Controller.h"
#include <RecordingBehaviour.h>
#include <WindowTestSupport.h>

#include "products/Metadata.h"
#include "views/content/GUI_ContentArea.h"
#include "views/content/GUI_IconLoader.h"
#include "views/content/GUI_ProductCard.h"

#include "views/style/GUI_LookAndFeel.h"

/** One catalogue record of the family "welko" for handleCatalogueReply. */
inline juce::String productRecord (int id, const juce::String& category, const juce::String& name, const juce::String& extra = {})
{
    return "{\"PRODUCT_ID\":" + juce::String (id) + ",\"FAMILY\":\"WELKO\",\"CATEGORY\":\"" + category
           + "\",\"DISPLAY_NAME\":\"" + name + "\",\"VERSION\":\"1.0.0\"" + (extra.isEmpty() ? "" : "," + extra) + "}";
}

/** A catalogue of the families "welko" and "other" with the given records. */
inline juce::String catalogueOf (const juce::StringArray& mainRecords, const juce::StringArray& expRecords, const juce::StringArray& otherExp = {})
{
    return R"({"families":["welko","other"],"familyNames":{"welko":"Welko","other":"Other"},
               "categories":{"welko":["main","exp"],"other":["exp"]},
               "data":{"welko":{"main":[)"
           + mainRecords.joinIntoString (",") + R"(],"exp":[)" + expRecords.joinIntoString (",")
           + R"(]},"other":{"exp":[)" + otherExp.joinIntoString (",") + "]}}}";
}

/** A product manager read from a catalogue text (no network), with Metadata, a
    controller and the application's look and feel, for cards and content areas. The
    views' dialogs are behaviour's; the manager's drives and clock are the host's. */
class ContentTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        behaviour.setSettings (settings.get());
        metadata = std::make_unique<Metadata> (*manager, *login);
        controller = std::make_unique<Controller> (origin, behaviour, *manager);
    }

    void TearDown() override
    {
        controller.reset();
        metadata.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        ManagerTest::TearDown();
    }

    void load (const juce::String& catalogue)
    {
        manager->handleCatalogueReply (catalogue);
        pump (50);
    }

    void setState (int id, int status, int action = product::Instance::none, double completion = 0.0)
    {
        auto& product = manager->getProduct (id);
        product.status = status;
        product.action = action;
        product.progress.completion = completion;
    }

    GUI_LookAndFeel lookAndFeel;
    RecordingBehaviour behaviour;
    juce::Component origin;
    std::unique_ptr<Metadata> metadata;
    std::unique_ptr<Controller> controller;
};

#include <testing/TestService.h>

/** A product manager signed in at the local content service with the demo catalogue read,
    the start-up jobs stopped, and Metadata and the controller on it. */
class DemoServiceTest : public ContentTest
{
protected:
    static constexpr int welkoPlugin = 110001;
    static constexpr int deepPads = 110101;
    static constexpr int nightDrive = 110102; // bought 3 days ago
    static constexpr int starterPack = 110103; // free
    static constexpr int analogBass = 110104;

    void SetUp() override
    {
        ASSERT_TRUE (service.ok()) << service.error();
        ContentTest::SetUp();
        controller.reset();
        metadata.reset();
        manager->removeListener (&recorder);
        manager.reset();
        login = std::make_unique<Tazu::ServerLogin> (Tazu::KnownFolders::applicationDataFolder(), "dorvo", service.baseUrl());
        makeManager();
        metadata = std::make_unique<Metadata> (*manager, *login);
        controller = std::make_unique<Controller> (origin, behaviour, *manager);
        ASSERT_TRUE (signIn());

        manager->setAutoUpdate (false);
        manager->refreshProducts();
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return recorder.count ("products") > 0 && ! manager->getProductIds().empty(); }));

        // Every product's details (which the icon loader would ask for) arrive and are
        // verified now; then the first-run scans go, so that the tests set the states.
        for (const auto id : manager->getProductIds())
            metadata->requestProductJson (id);
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return manager->getPendingTasks() == 0; }));
        ASSERT_TRUE (TazuTest::pumpPastPosted()) << "the last posts of the start-up jobs did not arrive";
        manager->stopAll();
        ASSERT_TRUE (TazuTest::pumpPastPosted()) << "the stopped jobs' last posts did not arrive";
    }

    void TearDown() override
    {
        if (manager != nullptr)
            manager->stopAll();
        ContentTest::TearDown();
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

    /** The Welko shop window: Deep Pads installed, Night Drive (new) and the free Starter
        Pack to download, Analog Bass outdated, the plug-in installed. */
    void setWelkoStates()
    {
        setState (welkoPlugin, product::Instance::installed, product::Instance::none, 1.0);
        setState (deepPads, product::Instance::installed, product::Instance::none, 1.0);
        setState (nightDrive, product::Instance::download);
        setState (starterPack, product::Instance::download);
        setState (analogBass, product::Instance::update, product::Instance::none, 0.8);
    }

    TazuService::TestService service;
};
