// Names from the service aimed at the program's own files and at files outside the folder
// their entry names: every caller that takes such a name must leave them all alone.

#include "ServiceFixture.h"
#include <TestSandbox.h>

#include <Metadata.h>

#include <algorithm>

namespace
{
/** The program's own files, relative to the application data folder. */
const char* const ownFiles[] = { "settings.json", "lastKnownState.json", "cookies_dorvo.json", "credentials_dorvo.json", "avatar.png", "cache/products/999.json", "cache/images/logo_1.png", "log/20260101T000000.000.txt" };

constexpr int hostileId = 1101;

/** The caller under test: the one through which the hostile names arrive. */
enum class Caller
{
    deleteList,
    renameList,
    autoDownloads,
    download,
    verification,
    uninstall
};

std::string callerName (const ::testing::TestParamInfo<Caller>& info)
{
    const char* names[] = { "DeleteList", "RenameList", "AutomaticDownloads", "Download", "Verification", "Uninstall" };
    return names[(int) info.param];
}
} // namespace

/** A service whose catalogue aims every listed name at those files: "$app$" is mapped onto
    the parent of the application data folder here (XDG_CONFIG_HOME = XDG_DATA_HOME), as a
    mapping that puts one inside the other would do. Where the two lie apart whatever the
    environment says (roaming and ProgramData on Windows), the names aim at another folder
    outside the entry's, which must stay as it is too. */
class HostileNamesTest : public ManagerTest, public ::testing::WithParamInterface<Caller>
{
protected:
    static std::vector<std::string> aimedNames()
    {
        std::vector<std::string> names;
        for (const auto* own : ownFiles)
            names.push_back (std::string ("$app$/dorvo/") + own);
        names.push_back ("$app$/dorvo");
        names.push_back ("$app$/dorvo/");
        names.push_back ("$welko$/../canary.txt");
        names.push_back ("$welko$/Sub/../../../canary.txt");
        names.push_back ("$app$/../canary.txt");
        names.push_back ("$welko$/..\\canary.txt");
        return names;
    }

    static TazuService::TestService::Options serviceOptions (Caller caller)
    {
        using namespace TazuService;
        Catalogue c;
        Family welko;
        welko.key = "WELKO";
        welko.name = "Welko";
        welko.categories = { "exp" };
        welko.products = { hostileId };
        c.families.push_back (welko);

        Product p;
        p.id = hostileId;
        p.familyKey = "WELKO";
        p.category = "exp";
        p.version = "1.0.0";
        p.displayName = "Hostile";
        for (const auto& name : aimedNames())
        {
            FileEntry e;
            e.name = name;
            e.size = 64;
            e.mtime = "2024-03-01T10:20:30Z";
            p.files.push_back (e);
        }
        FileEntry fine;
        fine.name = "$welko$/Hostile/Fine.wks";
        fine.size = 100;
        fine.mtime = "2024-03-01T10:20:30Z";
        p.files.push_back (fine);
        c.products[hostileId] = p;

        for (const auto& name : aimedNames())
        {
            if (caller == Caller::autoDownloads)
            {
                AutoDownload a;
                a.file.name = name;
                a.file.literal = true;
                a.file.text = "written by an automatic download";
                a.file.size = a.file.text.size();
                c.autoDownloads.push_back (a);
            }
            if (caller == Caller::deleteList)
                c.deleteList.push_back (name);
            if (caller == Caller::renameList)
            {
                c.renameList.push_back (name + " > $welko$/Stolen/" + std::to_string (c.renameList.size()));
                c.renameList.push_back ("$welko$/Bait.txt > " + name);
            }
        }

        User u;
        u.username = "dana@example.com";
        u.password = "correct horse";
        c.users.push_back (u);
        c.finish();

        TestService::Options o;
        o.catalogue = c;
        return o;
    }

    /** Whether "$app$/dorvo" is the older data folder (which a start may adopt) rather than
        the application data folder itself. */
    virtual bool aimsAtOlderFolder() const { return false; }

    /** The folder the names "$app$/dorvo/..." lead to. */
    static juce::File aimedFolder() { return Tazu::KnownFolders::makerAppDataFolder().getChildFile ("dorvo"); }

    /** The folders whose own files must stay as they are. */
    std::vector<juce::File> ownFolders() const
    {
        std::vector<juce::File> folders { Tazu::KnownFolders::applicationDataFolder() };
        if (aimsAtOlderFolder())
            folders.push_back (Tazu::KnownFolders::legacyApplicationDataFolder());
        return folders;
    }

    void SetUp() override
    {
        ASSERT_TRUE (service.ok()) << service.error();
        previousConfig = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        if (aimsAtOlderFolder())
        {
            // An older version's data folder, left in "$app$" (with its own files in it).
            const auto older = Tazu::KnownFolders::legacyApplicationDataFolder();
            ASSERT_NE (older, Tazu::KnownFolders::applicationDataFolder());
            ASSERT_EQ (older.getParentDirectory(), Tazu::KnownFolders::makerAppDataFolder());
            for (const auto* own : ownFiles)
            {
                const auto file = older.getChildFile (own);
                ASSERT_TRUE (file.getParentDirectory().createDirectory() && file.replaceWithText (juce::String ("older ") + own));
            }
        }
        else
        {
            const auto unmoved = Tazu::KnownFolders::applicationDataFolder();
            TazuTest::setEnvironment ("XDG_CONFIG_HOME", juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}).toRawUTF8());
            if (Tazu::KnownFolders::applicationDataFolder() != unmoved)
            {
                ASSERT_EQ (Tazu::KnownFolders::applicationDataFolder(), aimedFolder());
            }
            else if (aimedFolder() != Tazu::KnownFolders::applicationDataFolder())
            {
                outside = aimedFolder();
            }
        }

        ManagerTest::SetUp();
        manager->removeListener (&recorder);
        manager.reset();
        login = std::make_unique<Tazu::ServerLogin> (Tazu::KnownFolders::applicationDataFolder(), "dorvo", service.baseUrl());
        makeManager();

        bool done = false, ok = false;
        login->loginWithCredentials (service.username(), service.password(), "os=win", [&] (Tazu::DownloadManager::DownloadResult r)
                                     { ok = r.ok && login->errorMessage.empty(); done = true; });
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return done; })
                     && ok);

        // The own files as they are now (the sign-in wrote the account files), and canaries.
        for (const auto& folder : ownFolders())
        {
            for (const auto* own : ownFiles)
            {
                const auto file = folder.getChildFile (own);
                if (! file.existsAsFile())
                {
                    ASSERT_TRUE (file.getParentDirectory().createDirectory() && file.replaceWithText (juce::String ("own ") + own));
                }
                juce::MemoryBlock bytes;
                file.loadFileAsData (bytes);
                before[file.getFullPathName()] = bytes;
            }
            fileCounts[folder.getFullPathName()] = folder.findChildFiles (juce::File::findFilesAndDirectories, true).size();
        }
        outsideBefore = treeOf (outside);
    }

    void TearDown() override
    {
        if (manager != nullptr)
            manager->stopAll();
        ManagerTest::TearDown();
        for (const auto& canary : canaries)
            canary.deleteFile();
        TazuTest::setEnvironment ("XDG_CONFIG_HOME", previousConfig.toRawUTF8());
    }

    /** Canaries beside the library folder, above it, and beside "$app$". */
    void placeCanaries (const juce::File& library)
    {
        canaries = { library.getSiblingFile ("canary.txt"), library.getParentDirectory().getSiblingFile ("canary.txt"), Tazu::KnownFolders::makerAppDataFolder().getSiblingFile ("canary.txt") };
        for (const auto& canary : canaries)
            ASSERT_TRUE (canary.getParentDirectory().createDirectory() && canary.replaceWithText ("canary")) << canary.getFullPathName();
        ASSERT_TRUE (library.getChildFile ("Bait.txt").replaceWithText ("bait"));
    }

    /** Runs the caller under test with the hostile names, then checks what it left. */
    void runCaller()
    {
        // The library exists before the catalogue arrives, so that canaries can sit around it.
        const auto library = manager->getDefaultLibraryFolder ("Welko", false);
        ASSERT_TRUE (library.createDirectory());
        placeCanaries (library);

        LogWatch log;
        manager->refreshProducts();
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return recorder.count ("products") >= 1 && manager->hasProduct (hostileId); }));
        ASSERT_EQ (juce::File (manager->getFamilyFolder ("welko")), library);
        auto& product = manager->getProduct (hostileId);
        auto untilIdle = [&]
        {
            pump (100);
            return TazuTest::pumpUntil ([&]
                                        { return manager->getQueueSize() == 0 && product.isIdle(); },
                                        30000);
        };

        switch (GetParam())
        {
            case Caller::deleteList:
            case Caller::renameList:
            case Caller::autoDownloads:
            {
                // The delete job runs before the first scan on the same pool: once the scan
                // ended, so had the job. Each automatic download was refused or answered.
                const auto downloadsAccounted = [&]
                {
                    const auto answered = service->requestsTo ("/auto/");
                    const auto given = std::count_if (answered.begin(), answered.end(), [] (const auto& r)
                                                      { return r.status != 0; });
                    return GetParam() != Caller::autoDownloads
                           || log.countContaining ("Write failed: ") + (int) given >= (int) aimedNames().size();
                };
                ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                                  { return manager->isDeepVerified ("welko") && ! manager->hasFirstRunJob ("welko") && downloadsAccounted(); },
                                                  30000))
                    << log.allText();
                ASSERT_TRUE (TazuTest::pumpPosted());
                EXPECT_FALSE (library.getChildFile ("Stolen").exists());
            }
            break;
            case Caller::download:
                product.status = product::Instance::download;
                manager->queueDownload (hostileId, false);
                ASSERT_TRUE (untilIdle());
                EXPECT_TRUE (library.getChildFile ("Hostile/Fine.wks").existsAsFile());
                break;
            case Caller::verification:
            case Caller::uninstall:
            {
                // The list as the service gives it, with the files "installed".
                juce::StringArray entries;
                for (const auto& name : aimedNames())
                    entries.add ("{\"NAME\":" + juce::JSON::toString (juce::String (name)) + ",\"SIZE\":5,\"CRC32C\":1}");
                ASSERT_NE (manager->parseFileList (hostileId, "{\"files\":[" + entries.joinIntoString (",") + "],\"total_length\":5}"), nullptr);
                product.status = product::Instance::installed;
                if (GetParam() == Caller::verification)
                    manager->verifyProduct (hostileId, true, false);
                else
                    ASSERT_TRUE (manager->deleteProduct (hostileId));
                ASSERT_TRUE (untilIdle());
                break;
            }
        }

        expectAllUntouched ("the caller");
        EXPECT_TRUE (log.contains ("Refusing listed path", Tazu::ERR));
    }

    void expectAllUntouched (const char* after)
    {
        SCOPED_TRACE (after);
        for (const auto& folder : ownFolders())
        {
            EXPECT_TRUE (folder.isDirectory());
            for (const auto* own : ownFiles)
            {
                const auto file = folder.getChildFile (own);
                juce::MemoryBlock bytes;
                EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
                EXPECT_TRUE (bytes == before[file.getFullPathName()]) << file.getFullPathName();
            }
        }
        if (aimsAtOlderFolder())
        {
            // Nothing new in the older folder either, which a start could adopt.
            const auto older = Tazu::KnownFolders::legacyApplicationDataFolder();
            EXPECT_EQ (older.findChildFiles (juce::File::findFilesAndDirectories, true).size(), fileCounts[older.getFullPathName()]);
        }
        if (outside != juce::File())
        {
            EXPECT_TRUE (treeOf (outside) == outsideBefore) << outside.getFullPathName();
        }
        for (const auto& canary : canaries)
            EXPECT_EQ (canary.loadFileAsString(), "canary") << canary.getFullPathName();
    }

    /** Every file and folder below `folder` (and whether it exists) with its bytes. */
    static std::map<juce::String, juce::MemoryBlock> treeOf (const juce::File& folder)
    {
        std::map<juce::String, juce::MemoryBlock> tree;
        if (folder == juce::File() || ! folder.exists())
            return tree;
        tree["."] = {};
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
            f.loadFileAsData (tree[f.getRelativePathFrom (folder)]);
        return tree;
    }

    TazuService::TestService service { serviceOptions (GetParam()) };
    std::map<juce::String, juce::MemoryBlock> before;
    std::map<juce::String, int> fileCounts;
    juce::File outside; // where the names lead when that is not the application data folder
    std::map<juce::String, juce::MemoryBlock> outsideBefore;
    std::vector<juce::File> canaries;
    juce::String previousConfig;
};

TEST_P (HostileNamesTest, TheCallerLeavesTheOwnFilesAndEverythingOutsideTheEntrysFolderAlone)
{
    runCaller();
}

INSTANTIATE_TEST_SUITE_P (EveryCaller, HostileNamesTest, ::testing::Values (Caller::deleteList, Caller::renameList, Caller::autoDownloads, Caller::download, Caller::verification, Caller::uninstall), callerName);

/** The same names when "$app$/dorvo" is the older data folder that a start may adopt: its
    files must never be written, moved or removed through them either. */
class HostileNamesOlderFolderTest : public HostileNamesTest
{
protected:
    bool aimsAtOlderFolder() const override { return true; }
};

TEST_P (HostileNamesOlderFolderTest, TheCallerLeavesTheOlderDataFolderAlone)
{
    runCaller();
}

INSTANTIATE_TEST_SUITE_P (EveryCaller, HostileNamesOlderFolderTest, ::testing::Values (Caller::deleteList, Caller::renameList, Caller::autoDownloads, Caller::download, Caller::verification, Caller::uninstall), callerName);

TEST (HostileLogoNames, LogoLinksNameOnlyPlainFilesInTheImageCache)
{
    const auto images = Tazu::KnownFolders::applicationDataFolder().getChildFile ("cache/images");
    for (const auto* link : { "https://h/logos/1_..%2f..%2fsettings_1.json", "https://h/logos/1_.._1", "https://h/logos/x_/..", "/logos/1_settings.json", "https://h/logos/1_a\\..\\..\\settings_5.png", "https://h/logos/1_logo_7.png" })
    {
        const auto cache = Metadata::getLogoCache (link);
        if (cache.has_value())
        {
            EXPECT_EQ (cache->file().getParentDirectory(), images) << link;
        }
    }
    EXPECT_EQ (Metadata::getLogoCache ("https://h/logos/1_logo_7.png")->file(), images.getChildFile ("logo.png"));
}
