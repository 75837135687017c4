// Reads the service's large generated catalogue (5,000 products in 50 families) from the
// reply text into a ready product table with restored state, and prints the time and peak
// memory; then downloads one of its products with the download job.
//
//   build/bench/products/tazu_bench_catalogue [rounds]

#include <CatalogueReader.h>
#include <ContentDrives.h>
#include <JsonFile.h>
#include <JsonText.h>
#include <ProductManager.h>
#include <ServerLogin.h>
#include <platform/KnownFolders.h>
#include <testing/TestService.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

namespace
{
struct Counter : ProductManager::Listener
{
    int loads = 0;
    int other = 0;
    void productsChanged() override { ++loads; }
    void productStateChanged (int) override { ++other; }
    void progressChanged (int) override { ++other; }
};

long peakKilobytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return done();
}

std::string makeSandbox()
{
    const char* base = std::getenv ("TMPDIR");
    std::string pattern = std::string (base != nullptr ? base : "/tmp") + "/tazu-bench-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
        std::abort();
    for (auto [name, sub] : { std::pair { "HOME", "" }, { "XDG_DATA_HOME", "/data" }, { "XDG_CONFIG_HOME", "/config" }, { "XDG_DOCUMENTS_DIR", "/Documents" }, { "XDG_RUNTIME_DIR", "/run" }, { "TMPDIR", "/tmp" } })
    {
        const auto path = pattern + sub;
        juce::File (path).createDirectory();
        setenv (name, path.c_str(), 1);
    }
    return pattern;
}

int run (int rounds)
{
    TazuService::TestService::Options options;
    TazuService::Catalogue::GenerateOptions generate;
    generate.families = 50;
    generate.products = 5000;
    generate.files = 20000;
    options.catalogue = TazuService::Catalogue::generate (generate);
    TazuService::TestService service (std::move (options));
    if (! service.ok())
    {
        std::printf ("service failed: %s\n", service.error().c_str());
        return 1;
    }

    const auto drive = Tazu::KnownFolders::home().getChildFile ("drive");
    drive.createDirectory();
    ContentDrives::setForTesting ([drive]
                                  { return std::vector<ContentDrives::Drive> { { drive, (juce::int64) 1e12 } }; });

    Tazu::JsonFile settings (Tazu::KnownFolders::applicationDataFolder().getChildFile ("settings.json"));
    Tazu::ServerLogin login (Tazu::KnownFolders::applicationDataFolder(), "dorvo", service.baseUrl());

    bool signedIn = false, answered = false;
    login.loginWithCredentials (service.username(), service.password(), "os=win", [&] (Tazu::DownloadManager::DownloadResult r)
                                {
                                    signedIn = r.ok && login.errorMessage.empty();
                                    answered = true; });
    juce::String reply;
    bool fetched = false;
    if (pumpUntil ([&]
                   { return answered; },
                   10000)
        && signedIn)
        login.serverGet (service.baseUrl() + "/products/owned/?includeExpired=1", [&] (Tazu::DownloadManager::DownloadResult r)
                         {
                             if (r.ok)
                                 reply = r.data.toString();
                             fetched = true; });
    if (! pumpUntil ([&]
                     { return fetched; },
                     30000)
        || reply.isEmpty())
    {
        std::printf ("could not fetch the catalogue (signed in: %s)\n", signedIn ? "yes" : "no");
        return 1;
    }

    // Remembered state for every product, as a previous run would have left it.
    {
        juce::Array<juce::var> entries;
        for (const auto& [id, product] : service->catalogue().products)
        {
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("id", id);
            entry->setProperty ("status", 3);
            entry->setProperty ("completion", 1.0);
            entry->setProperty ("verifiedAgainst", juce::String (product.lastModification));
            entries.add (juce::var (entry));
        }
        ProductManager::getStateFile().getParentDirectory().createDirectory();
        ProductManager::getStateFile().replaceWithText (juce::JSON::toString (juce::var (entries)));
    }

    const auto baseline = peakKilobytes();
    std::printf ("reply: %d bytes, %d products\n", (int) reply.getNumBytesAsUTF8(), (int) service->catalogue().products.size());

    {
        auto start = juce::Time::getMillisecondCounterHiRes();
        const auto document = juce::JSON::parse (reply);
        const auto parsed = juce::Time::getMillisecondCounterHiRes();
        const auto catalogue = parseCatalogue (document);
        const auto read = juce::Time::getMillisecondCounterHiRes();
        Tazu::parseJson (reply);
        std::printf ("juce::JSON::parse %.1f ms, Tazu::parseJson %.1f ms, parseCatalogue %.1f ms (%zu records)\n",
                     parsed - start,
                     juce::Time::getMillisecondCounterHiRes() - read,
                     read - parsed,
                     catalogue.products.size());
    }

    double best = 1e9, total = 0;
    for (int round = 0; round < rounds; ++round)
    {
        ProductManager manager (login, settings);
        manager.setUserFolderRoot (Tazu::KnownFolders::home().getChildFile ("User Content").getFullPathName());
        Counter counter;
        manager.addListener (&counter);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        manager.reset();
        manager.handleCatalogueReply (reply);
        const auto ms = juce::Time::getMillisecondCounterHiRes() - start;

        int installed = 0;
        for (const auto id : manager.getProductIds())
            installed += manager.getProduct (id).status.load() == product::Instance::installed ? 1 : 0;

        std::printf ("round %d: %.1f ms, %zu products (%d restored installed), %zu families, products-changed %d (1 from reset), "
                     "other listener calls %d\n",
                     round + 1,
                     ms,
                     manager.getProductIds().size(),
                     installed,
                     manager.getFamilies().size(),
                     counter.loads,
                     counter.other);
        best = std::min (best, ms);
        total += ms;
        manager.removeListener (&counter);
    }

    // jq reading the same reply, as a process (its start counts; ours has none to pay).
    std::vector<double> jq;
    {
        const auto replyFile = Tazu::KnownFolders::home().getChildFile ("catalogue.json");
        replyFile.replaceWithText (reply);
        const auto command = "jq . '" + replyFile.getFullPathName().toStdString() + "' > /dev/null";
        for (int i = 0; i < std::max (5, rounds); ++i)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            if (std::system (command.c_str()) != 0)
                break;
            jq.push_back (juce::Time::getMillisecondCounterHiRes() - start);
        }
        std::sort (jq.begin(), jq.end());
    }
    if (! jq.empty())
        std::printf ("RATIO catalogue of 5,000 products, reply to product table: ours (best) / jq . (median %.1f ms) = %.2fx\n",
                     jq[jq.size() / 2],
                     best / jq[jq.size() / 2]);

    std::printf ("best %.1f ms, mean %.1f ms, peak memory %.1f MiB (%.1f MiB above the state before loading)\n", best, total / rounds, peakKilobytes() / 1024.0, (peakKilobytes() - baseline) / 1024.0);

    // The generated catalogue is usable end to end: one of its expansions downloads into
    // its family's folder and verifies.
    {
        ProductManager manager (login, settings);
        manager.setUserFolderRoot (Tazu::KnownFolders::home().getChildFile ("User Content").getFullPathName());
        manager.reset();
        manager.handleCatalogueReply (reply);
        const auto& family = service->catalogue().families[1];
        const int id = family.products.at (1);
        auto& product = manager.getProduct (id);
        product.status = product::Instance::download;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        manager.queueDownload (id, false);
        pumpUntil ([&]
                   { return manager.getQueueSize() == 0 && product.isIdle(); },
                   120000);
        int verified = 0, listed = 0;
        for (const auto& f : manager.getFileList (product)->files)
        {
            ++listed;
            verified += f.verified ? 1 : 0;
        }
        std::printf ("download of %s (%d, family %s, folder %s): %d of %d files verified in %.0f ms\n",
                     product.info.displayName.toRawUTF8(),
                     id,
                     family.name.c_str(),
                     manager.getFamilyFolder (juce::String (family.name).toLowerCase()).toRawUTF8(),
                     verified,
                     listed,
                     juce::Time::getMillisecondCounterHiRes() - start);
        if (listed == 0 || verified != listed)
        {
            std::printf ("the generated catalogue did not download\n");
            return 1;
        }
        manager.stopAll();
    }
    ContentDrives::setForTesting ({});
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const auto sandbox = makeSandbox();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = run (argc > 1 ? std::max (1, std::atoi (argv[1])) : 3);
    }
    juce::File (sandbox).deleteRecursively();
    return result;
}
