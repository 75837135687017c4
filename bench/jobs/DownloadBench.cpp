// The download job end to end (sign-in, catalogue, file list, transfers, CRC-32C, writes,
// renames, dates, final verification) against curl --parallel --parallel-max 8 and
// aria2c -j 8 fetching the same files from the same content service, which runs in its
// own process on a free port.
//
// Every side is timed as whole processes from spawn to exit, as a user times them: ours is
// a child of this benchmark that signs in, reads the catalogue, downloads the product and
// ends; the peers are curl signing in, curl fetching the catalogue and the file list, then
// the downloader, the times of those processes added. Each round runs the three in turn, in
// the opposite order every other round; the ratio of each round is taken and the median of
// the rounds printed. The child's own figures (the job alone, its sign-in and catalogue,
// the time from its result to its exit) are printed beside as detail. Memory is the
// child's peak resident set during the job.
//
//   build/bench/jobs/tazu_bench_download_job [--shape small|large|huge|all] [--repeats N]
//
// small: 2,000 files of 1-40 KiB; large: 1 GiB in 400 files; huge: 8 files of 512 MiB
// (default: small and large). TAZU_BENCH_DIR chooses where the files go (default /tmp).

#include "BenchProcess.h"
#include "BenchSupport.h"
#include "DownloadShapes.h"

#include <algorithm>
#include <csignal>
#include <map>
#include <vector>

namespace
{
using namespace bench::downloads;

//==============================================================================
// The child: one run of the download job.

int runJob (const juce::String& serviceUrl)
{
    bench::makeSandbox(); // a fresh home below TAZU_BENCH_DIR, removed by the parent
    juce::MessageManager::getInstance();
    int result = 1;
    {
        bench::Manager m (serviceUrl);
        auto& manager = *m.manager;

        const auto setupStart = std::chrono::steady_clock::now();
        bool done = false, ok = false;
        m.login->loginWithCredentials (username, password, "os=win&os-version=10.0.19045&arch=x64", [&] (Tazu::DownloadManager::DownloadResult r)
                                       {
                                           ok = r.ok;
                                           done = true; });
        if (! bench::pumpUntil ([&]
                                { return done; },
                                20000)
            || ! ok)
        {
            std::printf ("sign-in failed\n");
            return 1;
        }
        manager.refreshProducts();
        if (! bench::pumpUntil ([&]
                                { return manager.hasProduct (productId) && manager.getFamilyFolder ("welko").isNotEmpty(); },
                                20000))
        {
            std::printf ("no catalogue\n");
            return 1;
        }
        const auto setup = bench::seconds (setupStart);

        auto& product = manager.getProduct (productId);
        product.status = product::Instance::download;
        bench::resetPeak();
        const auto start = std::chrono::steady_clock::now();
        manager.queueDownload (productId, false);
        bench::pumpUntil ([&]
                          { return manager.getQueueSize() == 0 && product.isIdle(); },
                          3600 * 1000);
        const auto job = bench::seconds (start);
        const auto peak = bench::peakMiB();

        int valid = 0, listed = 0;
        for (const auto& f : manager.getFileList (product)->files)
        {
            ++listed;
            valid += f.verified ? 1 : 0;
        }
        std::printf ("RESULT %.6f %.6f %.2f %d %d\n", setup, job, peak, valid, listed);
        std::fflush (stdout);
        result = valid == listed && listed > 0 ? 0 : 2;
        manager.stopAll();
    }
    juce::MessageManager::deleteInstance();
    return result;
}

//==============================================================================
// The parent.

struct Round
{
    double ours = 0, curl = 0, aria = 0, peak = 0, jobOnly = 0, setup = 0, exitTail = 0, peerSetup = 0;
};

bool runShape (const Shape& shape, int repeats, const juce::File& sandbox, const std::string& self)
{
    const auto started = startService (shape, sandbox);
    if (started == nullptr)
        return false;
    auto& service = *started;

    // What a peer runs before its downloads: sign in, fetch the catalogue and the file list.
    const auto jar = sandbox.getChildFile ("jar").getFullPathName().toStdString();
    const auto listFile = sandbox.getChildFile ("list.json").getFullPathName().toStdString();
    const std::vector<bench::Args> peerSetup {
        { "curl", "-s", "--fail", "--cacert", service.caFile(), "-c", jar, "-o", "/dev/null", "-d", std::string (signInForm), service.url() + "/login/dorvo/" },
        { "curl", "-s", "--fail", "--cacert", service.caFile(), "-b", jar, "-o", "/dev/null", service.url() + "/products/owned/?includeExpired=1" },
        { "curl", "-s", "--fail", "--cacert", service.caFile(), "-b", jar, "-o", listFile, service.url() + "/products/urls/3.1.8/windows/1/" },
    };
    auto runPeerSetup = [&]
    {
        double total = 0;
        for (const auto& args : peerSetup)
        {
            const auto t = bench::timeProcess (args);
            if (t < 0)
                return -1.0;
            total += t;
        }
        return total;
    };

    // The file list as the peers get it: one (URL, listed name) per file.
    const auto listJson = runPeerSetup() < 0 ? juce::String() : juce::File (listFile).loadFileAsString();
    juce::String curlConfig, ariaInput;
    juce::int64 totalBytes = 0;
    int files = 0;
    for (const auto& f : readFileList (listJson))
    {
        curlConfig << "url = \"" << f.url << "\"\noutput = \"" << f.relative << "\"\n";
        ariaInput << f.url << "\n  out=" << f.relative << "\n";
        totalBytes += f.size;
        ++files;
    }
    if (files != shape.files)
    {
        std::printf ("%s: the service lists %d files, not %d\n", shape.name, files, shape.files);
        return false;
    }
    const auto curlFile = sandbox.getChildFile ("curl.txt"), ariaFile = sandbox.getChildFile ("aria2.txt");
    curlFile.replaceWithText (curlConfig);
    ariaFile.replaceWithText (ariaInput);

    const auto out = sandbox.getChildFile ("out");
    auto fresh = [&]
    {
        out.deleteRecursively();
        bench::run ({ "sync" }); // no run meets the dirty pages of the one before
        out.createDirectory();
    };

    auto runOurs = [&] (Round& r)
    {
        fresh();
        std::string line;
        double toLine = -1;
        const auto wall = bench::timeProcess ({ self, "--job", service.url() },
                                              { { "TAZU_BENCH_DIR", out.getFullPathName().toStdString() },
                                                { "TAZU_SERVICE_URL", service.url() },
                                                { "TAZU_CA_FILE", service.caFile() } },
                                              &line,
                                              "RESULT ",
                                              &toLine);
        double setup = 0, job = 0, peak = 0;
        int valid = 0, listed = 0;
        if (wall < 0 || std::sscanf (line.c_str(), "RESULT %lf %lf %lf %d %d", &setup, &job, &peak, &valid, &listed) != 5 || valid != listed)
        {
            std::printf ("  the job failed (%s)\n", line.c_str());
            return false;
        }
        r.ours = wall;
        r.jobOnly = job;
        r.setup = setup;
        r.exitTail = toLine >= 0 ? wall - toLine : 0;
        r.peak = peak;
        return true;
    };
    auto runCurl = [&] (Round& r)
    {
        fresh();
        const auto setup = runPeerSetup();
        const auto download = bench::timeProcess ({ "curl", "-s", "--no-progress-meter", "--fail", "--parallel", "--parallel-max", "8", "--create-dirs", "--cacert", service.caFile(), "--output-dir", out.getFullPathName().toStdString(), "-K", curlFile.getFullPathName().toStdString() });
        r.curl = setup + download;
        r.peerSetup = setup;
        return setup > 0 && download > 0;
    };
    auto runAria = [&] (Round& r)
    {
        fresh();
        const auto setup = runPeerSetup();
        const auto download = bench::timeProcess ({ "aria2c", "-q", "-j", "8", "--file-allocation=none", "--allow-overwrite=true", "--auto-file-renaming=false", "--ca-certificate=" + service.caFile(), "-d", out.getFullPathName().toStdString(), "-i", ariaFile.getFullPathName().toStdString() });
        r.aria = setup + download;
        return setup > 0 && download > 0;
    };

    std::printf ("%s: %d files, %.1f MiB; %d rounds (load %s)\n", shape.name, files, (double) totalBytes / 1048576.0, repeats, bench::loadAverage().c_str());
    std::vector<Round> rounds;
    for (int i = 0; i < repeats; ++i)
    {
        Round r;
        const bool ok = i % 2 == 0 ? runOurs (r) && runCurl (r) && runAria (r)
                                   : runAria (r) && runCurl (r) && runOurs (r);
        if (! ok)
            return false;
        std::printf ("  round %d: ours %.3f s (sign-in and catalogue %.3f s, job alone %.3f s, result to exit %.3f s, peak %.1f MiB), "
                     "curl %.3f s, aria2c %.3f s (their sign-in, catalogue and list %.3f s)\n",
                     i + 1,
                     r.ours,
                     r.setup,
                     r.jobOnly,
                     r.exitTail,
                     r.peak,
                     r.curl,
                     r.aria,
                     r.peerSetup);
        rounds.push_back (r);
    }
    out.deleteRecursively();

    std::vector<double> ours, curl, aria, byCurl, byAria, peaks, jobs, tails;
    for (const auto& r : rounds)
    {
        jobs.push_back (r.jobOnly);
        tails.push_back (r.exitTail);
        ours.push_back (r.ours);
        curl.push_back (r.curl);
        aria.push_back (r.aria);
        byCurl.push_back (r.ours / r.curl);
        byAria.push_back (r.ours / r.aria);
        peaks.push_back (r.peak);
    }
    const auto mib = (double) totalBytes / 1048576.0;
    std::printf ("  median: ours %.3f s (%.0f MiB/s), curl %.3f s, aria2c %.3f s; peak memory of the job %.1f MiB (max %.1f; goal < 64)\n",
                 median (ours),
                 mib / median (ours),
                 median (curl),
                 median (aria),
                 median (peaks),
                 *std::max_element (peaks.begin(), peaks.end()));
    std::printf ("  detail (in the child): job alone median %.3f s, from its result to its exit median %.3f s\n", median (jobs), median (tails));
    std::printf ("  RATIO download %s, whole processes: ours / curl = %.2fx (goal <= 1.0, rounds %.2f-%.2f), ours / aria2c = %.2fx (goal <= 1.0)  [load %s]\n",
                 shape.name,
                 median (byCurl),
                 *std::min_element (byCurl.begin(), byCurl.end()),
                 *std::max_element (byCurl.begin(), byCurl.end()),
                 median (byAria),
                 bench::loadAverage().c_str());
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    juce::String shapeName = "default";
    int repeats = 5;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        if (a == "--job" && i + 1 < argc)
            return runJob (argv[i + 1]);
        if (a == "--shape" && i + 1 < argc)
            shapeName = argv[++i];
        else if (a == "--repeats" && i + 1 < argc)
            repeats = std::max (1, std::atoi (argv[++i]));
    }

    std::setvbuf (stdout, nullptr, _IOLBF, 0); // rounds appear as they end, also in a file
    const auto sandbox = juce::File (bench::makeSandbox());
    bool ok = true;
    for (const auto& shape : shapes)
    {
        const bool chosen = shapeName == "all" || shapeName == shape.name
                            || (shapeName == "default" && juce::String (shape.name) != "huge");
        if (chosen)
            ok = runShape (shape, repeats, sandbox, bench::selfPath()) && ok;
    }
    sandbox.deleteRecursively();
    return ok ? 0 : 1;
}
