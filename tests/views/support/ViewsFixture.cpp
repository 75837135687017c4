/*
 * Builds the surroundings of a view test and takes them down again: an X server, an emptied data
 * folder, a private drive, a content service, a settings file and a recording behaviour. SetUp
 * makes the service and the settings file before it prepares the behaviour, which is handed the
 * settings. signIn then puts a login and a product manager on top, and TearDown starts with those
 * two, since the manager is built on the login, the settings and the behaviour.
 */
#include "ViewsFixture.h"

#include <Logging.h>
#include <platform/KnownFolders.h>

namespace ViewsTest
{

void ViewsFixture::SetUp()
{
    ASSERT_TRUE (TazuTest::usePrivateXServer()) << "view tests need Xvfb (tools/install-deps.sh installs it)";

    AppInfo::applicationDataFolder().deleteRecursively();
    Tazu::Logging::deleteInstance();

    // New families' library folders go below one private drive, never a real root.
    drive = TazuTest::sandboxHome().getChildFile ("drive");
    drive.createDirectory();

    lookAndFeel = std::make_unique<Tazu::LookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

    testService = std::make_unique<TazuService::TestService> (serviceOptions());
    ASSERT_TRUE (testService->ok()) << testService->error();

    AppInfo::applicationDataFolder().createDirectory();
    settingsFile = std::make_unique<Tazu::JsonFile> (dataFile ("settings.json"));
    recording = std::make_unique<RecordingBehaviour>();
    prepare (*recording);
}

void ViewsFixture::prepare (RecordingBehaviour& b) const
{
    // The cast comes before the shift because 1 << 40 does not fit a 32-bit int; the result is
    // 1099511627776.
    b.setContentDrives ({ { drive, (juce::int64) 1 << 40 } });
    // This is a plain pointer, so a behaviour from mainBehaviour must not use its settings once
    // TearDown has reset settingsFile.
    b.setSettings (settingsFile.get());
}

std::unique_ptr<RecordingBehaviour> ViewsFixture::mainBehaviour()
{
    auto b = std::make_unique<RecordingBehaviour>();
    prepare (*b);
    b->realDialogs = true;
    return b;
}

void ViewsFixture::TearDown()
{
    manager.reset();
    login.reset();
    pump (50); // replies of cancelled requests
    settingsFile.reset();
    testService.reset();
    // JUCE has to let go of its default look and feel before that object is deleted.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel.reset();
    Tazu::Logging::deleteInstance();
    AppInfo::applicationDataFolder().deleteRecursively();
    Tazu::KnownFolders::makerDocumentsFolder().deleteRecursively(); // family settings and libraries
    // The path is built anew because drive is still an empty File when SetUp stopped at its first
    // check.
    TazuTest::sandboxHome().getChildFile ("drive").deleteRecursively();
    recording.reset();
}

bool ViewsFixture::signIn (const std::string& username, const std::string& password)
{
    // A second sign-in drops the old manager first, as it was built on the login replaced next.
    manager.reset();
    login = std::make_unique<Tazu::ServerLogin> (AppInfo::applicationDataFolder(), "dorvo", AppInfo::serviceBaseUrl());
    manager = std::make_unique<ProductManager> (*login, *settingsFile, *recording);

    bool answered = false, ok = false;
    login->loginWithCredentials (username.empty() ? testService->username() : username,
                                 password.empty() ? testService->password() : password,
                                 "os=win&os-version=10.0.19045&arch=x64",
                                 [&] (Tazu::DownloadManager::DownloadResult result)
                                 {
                                     answered = true;
                                     ok = result.ok && login->errorMessage.empty();
                                 });
    if (! pumpUntil ([&]
                     { return answered; })
        || ! ok)
        return false;

    // The arrow calls the manager's own reset; manager.reset() would delete the object used on the
    // next line.
    manager->reset();
    manager->refreshProducts();
    return pumpUntil ([&]
                      { return manager->hasReadCatalogue(); });
}

} // namespace ViewsTest
