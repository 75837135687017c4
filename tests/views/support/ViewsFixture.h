#pragma once

#include <AppInfo.h>
#include <JsonFile.h>
#include <LookAndFeel.h>
#include <ProgramDriver.h>
#include <RecordingBehaviour.h>
#include <ServerLogin.h>
#include <TestEnvironment.h>
#include <WindowTestSupport.h>
#include <products/ProductManager.h>
#include <testing/TestService.h>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ViewsTest
{

/** A test of views on a private X server against the local content service (the demo
    catalogue unless serviceOptions says otherwise), with no application data or log
    left from before, the application settings file at its place in the data folder and
    the toolkit's look and feel as the default; new library folders go below a private
    drive of the sandbox. signIn builds a ServerLogin and a
    ProductManager signed in with the demo account and with its catalogue read, for
    views that need real products. Message thread. */
class ViewsFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** What the service is started with. */
    virtual TazuService::TestService::Options serviceOptions() { return {}; }

    TazuService::TestService& service() { return *testService; }
    Tazu::JsonFile& settings() { return *settingsFile; }

    /** Signs in with the account (the demo account when empty) and waits until the
        catalogue has been read; false when either failed. */
    bool signIn (const std::string& username = {}, const std::string& password = {});
    Tazu::ServerLogin& serverLogin() { return *login; }
    ProductManager& productManager() { return *manager; }

    /** The fixture's behaviour: the private drive, the settings file, quits recorded. */
    RecordingBehaviour& behaviour() { return *recording; }

    /** A behaviour for a MainComponent: like behaviour(), with the dialogs opened for real. */
    std::unique_ptr<RecordingBehaviour> mainBehaviour();

    static juce::File dataFile (const juce::String& relative) { return AppInfo::applicationDataFolder().getChildFile (relative); }

private:
    void prepare (RecordingBehaviour& b) const;

    juce::File drive;
    std::unique_ptr<RecordingBehaviour> recording;
    std::unique_ptr<Tazu::LookAndFeel> lookAndFeel;
    std::unique_ptr<TazuService::TestService> testService;
    std::unique_ptr<Tazu::JsonFile> settingsFile;
    std::unique_ptr<Tazu::ServerLogin> login;
    std::unique_ptr<ProductManager> manager;
};

} // namespace ViewsTest

using TazuTest::pump;
using TazuTest::pumpUntil;
