// The service's large generated catalogue (5,000 products in 50 families), the service in
// its own process on a free port. Compared as whole processes, spawn to exit, as a user
// times them, in alternated rounds (medians of the rounds' ratios, the load printed):
//   - reply to product table: a child that reads the saved reply into a ready product
//     table with restored state and ends, against `jq .` on the same file;
//   - sign-in + catalogue + table: a child that signs in, fetches the catalogue, builds the
//     table and ends, against curl signing in, then `curl | jq -c`.
// Beside them, as detail, the same table built in this process (best and mean of the
// rounds), its peak memory, and one of the catalogue's products downloaded and verified.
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

#include "../BenchHost.h"
#include "BenchProcess.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

namespace
{
// Starts a service, signs in and fetches its product list once, then reuses that one reply for the
// parse timings, the in-process rounds, the child runs and jq. main() plays two parts: called
// plainly it makes a sandbox and hands over to run(), and called with --child it becomes the
// process that run() times. Parent and child share the state file and the saved reply by path, so
// both must be written before the first compare(). The sandbox has to exist before folders are
// looked up, because it works by changing environment variables.
struct Counter : ProductManager::Listener
{
    int loads = 0;
    int other = 0;
    void productsChanged() override { ++loads; }
    void productStateChanged (int) override { ++other; }
    void progressChanged (int) override { ++other; }
};

// A high-water mark that never falls, in kilobytes on Linux, so a later reading minus an earlier
// one shows only growth beyond the earlier peak.
long peakKilobytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs the message loop in slices of 5 ms, so messages posted to this thread are delivered while
// it waits. The condition is tested before the first slice, so one that already holds costs
// nothing, and once more at the end, so one met during the last slice still counts as success.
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
    // mkdtemp writes the generated suffix over the X characters in place, so it needs the string's
    // own writable buffer, and pattern then holds the real path.
    if (mkdtemp (pattern.data()) == nullptr)
        std::abort();
    // The base folder was read from TMPDIR above, before this loop replaces it. With
    // /tmp/tazu-bench-abc123, HOME becomes that folder and TMPDIR its tmp subfolder. A child that
    // inherits these values therefore nests its own sandbox inside the parent's, and the parent's
    // final delete takes it away too.
    for (auto [name, sub] : { std::pair { "HOME", "" }, { "XDG_DATA_HOME", "/data" }, { "XDG_CONFIG_HOME", "/config" }, { "XDG_DOCUMENTS_DIR", "/Documents" }, { "XDG_RUNTIME_DIR", "/run" }, { "TMPDIR", "/tmp" } })
    {
        const auto path = pattern + sub;
        juce::File (path).createDirectory();
        setenv (name, path.c_str(), 1);
    }
    return pattern;
}

// The same account is written out again, URL-encoded, in the form that curl posts in run(), so a
// change here must be made there as well.
constexpr const char* username = "demo@dorvo.example";
constexpr const char* password = "demo-password";

// These numbers must match the --generate argument given to the service in run(): the child
// compares its product count with them, and run() builds the remembered state from a catalogue
// generated with them.
TazuService::Catalogue::GenerateOptions generated()
{
    TazuService::Catalogue::GenerateOptions generate;
    generate.families = 50;
    generate.products = 5000;
    generate.files = 20000;
    return generate;
}

/** One child run: in a fresh home with the remembered state at statePath, the reply read
    from replyPath (or, without one, signing in and fetching it from the service), into a
    product table; the exit status tells whether every product arrived. */
int runChild (const juce::String& statePath, const juce::String& replyPath, const juce::String& serviceUrl)
{
    // Comes before JUCE starts and before any folder is looked up, so that the settings, the state
    // file and the drive all land in the new home.
    makeSandbox();
    juce::ScopedJuceInitialiser_GUI juce;
    const auto drive = Tazu::KnownFolders::home().getChildFile ("drive");
    drive.createDirectory();
    bench::BenchHost host ({ { drive, (juce::int64) 1e12 } });
    ProductManager::getStateFile().getParentDirectory().createDirectory();
    // Copied before the manager is constructed, so the remembered entries are in place whenever it
    // reads them.
    juce::File (statePath).copyFileTo (ProductManager::getStateFile());

    Tazu::JsonFile settings (Tazu::KnownFolders::applicationDataFolder().getChildFile ("settings.json"));
    Tazu::ServerLogin login (Tazu::KnownFolders::applicationDataFolder(), "dorvo", serviceUrl);
    size_t products = 0;
    {
        ProductManager manager (login, settings, host);
        manager.setUserFolderRoot (Tazu::KnownFolders::home().getChildFile ("User Content").getFullPathName());
        // An empty replyPath is what selects the sign-in route; run() passes "" for it in the
        // second comparison.
        if (replyPath.isNotEmpty())
            manager.handleCatalogueReply (juce::File (replyPath).loadFileAsString());
        else
        {
            bool answered = false, signedIn = false;
            login.loginWithCredentials (username, password, "os=win", [&] (Tazu::DownloadManager::DownloadResult r)
                                        {
                                            // A transfer can succeed and still carry a refusal, so
                                            // the login's error message must be empty too.
                                            signedIn = r.ok && login.errorMessage.empty();
                                            answered = true; });
            if (pumpUntil ([&]
                           { return answered; },
                           10000)
                && signedIn)
            {
                manager.refreshProducts();
                // Ends at the first non-empty table, not at the full count; a table that is only
                // partly filled is caught by the exact comparison at the end.
                pumpUntil ([&]
                           { return ! manager.getProductIds().empty(); },
                           30000);
            }
        }
        products = manager.getProductIds().size();
        manager.stopAll();
    }
    // Only the exact count gives 0: 5,000 products succeed, while 4,999, or the 0 left by a failed
    // sign-in, give 1.
    return products == (size_t) generated().products ? 0 : 1;
}

// Takes a copy because it sorts. Five values give the one at index 2, and {4, 1, 3, 2} gives (2 +
// 3) / 2 = 2.5. The early return for an empty list keeps the index arithmetic valid.
double median (std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort (v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

/** Alternated rounds of ours against the peer (a sequence of processes, times added);
    prints the rounds and the median ratio. */
void compare (const char* what, int rounds, const std::function<double()>& ours, const std::function<double()>& peer, const char* peerName)
{
    std::vector<double> oursTimes, peerTimes, ratios;
    for (int round = 0; round < rounds; ++round)
    {
        double o = 0, p = 0;
        // Ours goes first in rounds 0, 2, 4 and the peer in the others, so that neither side
        // always gains from files already cached or suffers from a drifting load.
        if (round % 2 == 0)
        {
            o = ours();
            p = peer();
        }
        else
        {
            p = peer();
            o = ours();
        }
        // A time of zero or less means failure. One such round ends the comparison without a RATIO
        // line, and the check also keeps the division below away from zero.
        if (o <= 0 || p <= 0)
        {
            std::printf ("  %s: round %d failed (ours %.3f s, %s %.3f s)\n", what, round + 1, o, peerName, p);
            return;
        }
        std::printf ("  %s: round %d: ours %.1f ms, %s %.1f ms\n", what, round + 1, o * 1000, peerName, p * 1000);
        oursTimes.push_back (o);
        peerTimes.push_back (p);
        // Dividing within each round lets load that hits both sides cancel out. The median of
        // these can differ from the ratio of the medians: ours 100, 200, 300 against 200, 100, 400
        // gives ratios 0.5, 2 and 0.75, so 0.75, although both medians are 200.
        ratios.push_back (o / p);
    }
    std::printf ("  RATIO %s, whole processes: ours (median %.1f ms) / %s (median %.1f ms) = %.2fx (goal <= 1.0, rounds %.2f-%.2f)  [load %s]\n",
                 what,
                 median (oursTimes) * 1000,
                 peerName,
                 median (peerTimes) * 1000,
                 median (ratios),
                 *std::min_element (ratios.begin(), ratios.end()),
                 *std::max_element (ratios.begin(), ratios.end()),
                 bench::loadAverage().c_str());
}

int run (int rounds)
{
    bench::Service service ({ "--generate", "50,5000,20000", "--port", "0" });
    if (! service.ok())
    {
        std::printf ("the service did not start\n");
        return 1;
    }
    setenv ("TAZU_CA_FILE", service.caFile().c_str(), 1);
    setenv ("TAZU_SERVICE_URL", service.url().c_str(), 1);
    // Generated a second time in this process to learn the ids and modification values the service
    // is expected to serve; this relies on equal options giving an equal catalogue.
    const auto catalogueData = TazuService::Catalogue::generate (generated());
    std::printf ("load at start: %s\n", bench::loadAverage().c_str());

    const auto drive = Tazu::KnownFolders::home().getChildFile ("drive");
    drive.createDirectory();
    bench::BenchHost host ({ { drive, (juce::int64) 1e12 } });

    Tazu::JsonFile settings (Tazu::KnownFolders::applicationDataFolder().getChildFile ("settings.json"));
    Tazu::ServerLogin login (Tazu::KnownFolders::applicationDataFolder(), "dorvo", service.url());

    bool signedIn = false, answered = false;
    login.loginWithCredentials (username, password, "os=win", [&] (Tazu::DownloadManager::DownloadResult r)
                                {
                                    signedIn = r.ok && login.errorMessage.empty();
                                    answered = true; });
    juce::String reply;
    bool fetched = false;
    if (pumpUntil ([&]
                   { return answered; },
                   10000)
        && signedIn)
        login.serverGet (service.url() + "/products/owned/?includeExpired=1", [&] (Tazu::DownloadManager::DownloadResult r)
                         {
                             if (r.ok)
                                 reply = r.data.toString();
                             fetched = true; });
    // A failed request also sets fetched but leaves the reply empty, hence the second test.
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
        for (const auto& [id, product] : catalogueData.products)
        {
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("id", id);
            entry->setProperty ("status", 3);
            entry->setProperty ("completion", 1.0);
            entry->setProperty ("verifiedAgainst", juce::String (product.lastModification));
            // The var takes a counted reference to the object made with new, so nothing here
            // deletes it.
            entries.add (juce::var (entry));
        }
        ProductManager::getStateFile().getParentDirectory().createDirectory();
        ProductManager::getStateFile().replaceWithText (juce::JSON::toString (juce::var (entries)));
    }

    // Taken after the reply and the state have been built, so their memory is not counted in the
    // growth printed at the end.
    const auto baseline = peakKilobytes();
    std::printf ("reply: %d bytes, %d products\n", (int) reply.getNumBytesAsUTF8(), (int) catalogueData.products.size());

    {
        auto start = juce::Time::getMillisecondCounterHiRes();
        const auto document = juce::JSON::parse (reply);
        const auto parsed = juce::Time::getMillisecondCounterHiRes();
        const auto catalogue = parseCatalogue (document);
        const auto read = juce::Time::getMillisecondCounterHiRes();
        // Runs last of the three but is printed second: its time is from read to now, while
        // parseCatalogue took read - parsed.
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
        // A new manager each round, so no round starts from a table filled by the one before.
        ProductManager manager (login, settings, host);
        manager.setUserFolderRoot (Tazu::KnownFolders::home().getChildFile ("User Content").getFullPathName());
        Counter counter;
        manager.addListener (&counter);

        // Covers the reset and the reply only; construction, the folder setting and the counting
        // below stay outside the measured time.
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
        // counter is declared after manager and so destroyed before it; without this the manager
        // would briefly hold a dangling listener.
        manager.removeListener (&counter);
    }

    // Whole processes: ours and the peers from spawn to exit, alternated.
    const auto replyFile = Tazu::KnownFolders::home().getChildFile ("catalogue.json");
    replyFile.replaceWithText (reply);
    const auto replyPath = replyFile.getFullPathName().toStdString();
    const auto state = ProductManager::getStateFile().getFullPathName().toStdString();
    const auto self = bench::selfPath();
    const auto jar = Tazu::KnownFolders::home().getChildFile ("jar").getFullPathName().toStdString();
    const auto ca = service.caFile(), url = service.url();
    // The default of 3 rounds becomes 5 here, while 10 stays 10.
    const int wholeRounds = std::max (5, rounds);
    compare (
        "catalogue of 5,000 products, reply to product table", wholeRounds, [&]
        { return bench::timeProcess ({ self, "--child", state, replyPath, url }); },
        [&]
        { return bench::timeProcess ({ "jq", ".", replyPath }); },
        "jq .");
    // The empty reply argument must still be passed, because main() recognises a child by exactly
    // five arguments, the program name included.
    compare (
        "sign-in + catalogue + product table", wholeRounds, [&]
        { return bench::timeProcess ({ self, "--child", state, "", url }); },
        [&]
        {
            const auto signIn = bench::timeProcess ({ "curl", "-s", "--fail", "--cacert", ca, "-c", jar, "-o", "/dev/null", "-d", "username=demo%40dorvo.example&password=demo-password", url + "/login/dorvo/" });
            const auto fetch = bench::timeProcess ({ "sh", "-c", "curl -s --fail --cacert '" + ca + "' -b '" + jar + "' '" + url + "/products/owned/?includeExpired=1' | jq -c . > /dev/null" });
            // A failure in either step makes the whole round fail; simply adding the times could
            // hide a negative one behind a larger positive one.
            return signIn > 0 && fetch > 0 ? signIn + fetch : -1.0;
        },
        "curl sign-in + curl | jq -c");

    // Divides by rounds, not wholeRounds, since total was summed in the in-process loop; main()
    // keeps rounds at 1 or more.
    std::printf ("detail, in this process: best %.1f ms, mean %.1f ms, peak memory %.1f MiB (%.1f MiB above the state before loading)\n", best, total / rounds, peakKilobytes() / 1024.0, (peakKilobytes() - baseline) / 1024.0);

    // The generated catalogue is usable end to end: one of its expansions downloads into
    // its family's folder and verifies.
    {
        ProductManager manager (login, settings, host);
        manager.setUserFolderRoot (Tazu::KnownFolders::home().getChildFile ("User Content").getFullPathName());
        manager.reset();
        manager.handleCatalogueReply (reply);
        const auto& family = catalogueData.families[1];
        const int id = family.products.at (1);
        auto& product = manager.getProduct (id);
        // Replaces whatever status the remembered state gave this product, before it is queued.
        product.status = product::Instance::download;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        manager.queueDownload (id, false);
        // Both conditions are needed, since an empty queue alone does not show that the product
        // has finished its work. A timeout is not tested here but shows in the file counts.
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
        // Without the test for zero, an empty file list would pass as 0 of 0 verified.
        if (listed == 0 || verified != listed)
        {
            std::printf ("the generated catalogue did not download\n");
            return 1;
        }
        manager.stopAll();
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Line buffering makes each result appear as its line ends, even when the output goes to a
    // pipe or a file.
    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    // Branches off before the sandbox and JUCE are set up, because runChild() does both itself.
    if (argc == 5 && juce::String (argv[1]) == "--child")
        return runChild (argv[2], argv[3], argv[4]);
    const auto sandbox = makeSandbox();
    int result = 0;
    {
        // The inner scope shuts JUCE down before the sandbox is deleted.
        juce::ScopedJuceInitialiser_GUI juce;
        // Text that is not a number reads as 0 and is raised to 1; no argument gives 3.
        result = run (argc > 1 ? std::max (1, std::atoi (argv[1])) : 3);
    }
    juce::File (sandbox).deleteRecursively();
    return result;
}
