/*
 * Builds a signed-in product manager with a sidebar on top and gives the tests steps to bring both
 * into a known state. Set-up goes from the data folder through settings, login and manager to the
 * sidebar, since each object refers to earlier ones; tear-down runs the other way. Answers and
 * notifications arrive through the message loop, so the helpers pump it before they return.
 */
#include "SidebarFixture.h"

#include "AppInfo.h"
#include "AppSettings.h"

#include <ElevatedFileOperations.h>
#include <platform/KnownFolders.h>

void SidebarTest::SetUp()
{
    ASSERT_TRUE (service.ok()) << service.error();

    const auto drive = temp / "D";
    drive.createDirectory();
    behaviour.setContentDrives ({ { drive, 500000000000 } });

    const auto dataFolder = AppInfo::applicationDataFolder();
    // Starts from an empty folder, so that no settings or login of an earlier test carry over.
    dataFolder.deleteRecursively();
    dataFolder.createDirectory();
    settings = std::make_unique<Tazu::JsonFile> (dataFolder.getChildFile ("settings.json"));
    login = std::make_unique<Tazu::ServerLogin> (dataFolder, "dorvo", service.baseUrl());
    manager = std::make_unique<ProductManager> (*login, *settings, behaviour);
    manager->setUserFolderRoot ((temp / "User Content").getFullPathName());
    // An empty runner: file operations that would need elevation are not carried out.
    manager->setElevatedRunnerForTesting ([] (ElevatedFileOperations&) {});
    formatter = std::make_unique<ProgressFormatter> (*manager, behaviour);
    sidebar = std::make_unique<GUI_Sidebar> (*settings, *manager, *formatter, [this] (int index)
                                             { selections.push_back (index); });
    sidebar->setSize (168, 800);

    bool done = false, ok = false;
    login->loginWithCredentials (service.username(), service.password(), "os=win&os-version=10.0.19045&arch=x64", [&] (Tazu::DownloadManager::DownloadResult result)
                                 { ok = result.ok && login->errorMessage.empty(); done = true; });
    // Checked apart from ok, so a missing answer and a refused sign-in fail at different lines.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return done; }));
    ASSERT_TRUE (ok);
}

void SidebarTest::TearDown()
{
    // GoogleTest calls TearDown even when SetUp stopped at a fatal check, so the manager may not
    // exist yet.
    if (manager != nullptr)
        manager->cancelAll (false);
    sidebar.reset();
    formatter.reset();
    manager.reset();
    login.reset();
    settings.reset();
    ViewTest::pump (20);
    AppInfo::applicationDataFolder().deleteRecursively();
    Tazu::KnownFolders::makerDocumentsFolder().deleteRecursively();
}

void SidebarTest::refreshAndWait()
{
    // As after a sign-in: the old table goes (the sidebar empties), the catalogue is read anew.
    manager->reset();
    ViewTest::pump (30);
    // Drops what emptying the sidebar may have selected. The count below therefore starts at 0,
    // and the wait ends only after a new selection and with families present.
    selections.clear();
    const auto before = selections.size();
    manager->refreshProducts();
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return selections.size() > before && ! manager->getFamilies().empty(); }));
    ViewTest::pump (20);
}

void SidebarTest::markAllNotInstalled()
{
    // The start-up checks look at the statuses when they begin; let them finish first.
    TazuTest::pumpUntil ([this]
                         {
        if (manager->getPendingTasks() != 0)
            return false;
        for (const auto& family : manager->getFamilies())
            if (manager->hasFirstRunJob (family))
                return false;
        return true; },
                         10000);
    // Runs after the wait above, as a check still under way could overwrite these statuses.
    for (auto id : manager->getProductIds())
        manager->updateProduct (id, [] (product::Instance& product)
                                { product.status = product::Instance::download; });
    ViewTest::pump (30);
}

void SidebarTest::setStatus (int productId, int status)
{
    manager->updateProduct (productId, [status] (product::Instance& product)
                            { product.status = status; });
    ViewTest::pump (30);
}

juce::String SidebarTest::storedFamily() const
{
    return AppSettings::read (*settings, AppSettings::selectedFamily);
}

void SidebarTest::announceProductsChanged()
{
    // Calls the sidebar through its listener interface, so it hears the notice without the manager
    // reading the catalogue.
    static_cast<ProductManager::Listener&> (*sidebar).productsChanged();
}
