// Download of a product from the local content service with the download job (file
// list, transfers, CRC-32C, writes, dates, final verification) against aria2c -j 8
// fetching the same URLs from the same server, each twice in turn (best run counts);
// prints the times, the ratio and the peak resident memory of the job.
//
//   build/bench/jobs/tazu_bench_download_job [total MiB] [files]
//
// The defaults are 1 GiB in 400 files; "4096 8" gives 8 files of 512 MiB, whose peak
// memory shows that a transfer's memory does not grow with its file.

#include "BenchSupport.h"

#include <jobs/DownloadJob.h>
#include <testing/TestService.h>

namespace
{
TazuService::Catalogue makeCatalogue (juce::int64 totalBytes, int files)
{
    using namespace TazuService;
    Catalogue c;
    Family f;
    f.key = "WELKO";
    f.name = "Welko";
    f.categories = { "exp" };
    f.products = { 1 };
    c.families.push_back (f);

    Product p;
    p.id = 1;
    p.familyKey = "WELKO";
    p.category = "exp";
    p.version = "1.0.0";
    p.displayName = "Bench";
    for (int i = 0; i < files; ++i)
    {
        FileEntry e;
        e.name = "$welko$/Samples/Sample " + std::to_string (i) + ".wav";
        e.size = (uint64_t) (totalBytes / files + (i == files - 1 ? totalBytes % files : 0));
        e.mtime = "2024-03-01T10:20:30Z";
        p.files.push_back (e);
    }
    c.products[1] = p;

    User u;
    u.username = "bench@example.com";
    u.password = "bench password";
    c.users.push_back (u);
    c.finish();
    return c;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::int64 totalBytes = (argc > 1 ? std::atoll (argv[1]) : 1024) * 1024 * 1024;
    const int fileCount = argc > 2 ? std::atoi (argv[2]) : 400;

    const auto sandbox = bench::makeSandbox();
    juce::MessageManager::getInstance();
    {
        TazuService::TestService::Options options;
        options.catalogue = makeCatalogue (totalBytes, fileCount);
        TazuService::TestService service (options);
        if (! service.ok())
        {
            std::printf ("service failed: %s\n", service.error().c_str());
            return 1;
        }

        bench::Manager m (service.baseUrl());
        auto& manager = *m.manager;

        bool done = false, ok = false;
        m.login->loginWithCredentials (service.username(), service.password(), "os=win&os-version=10.0.19045&arch=x64", [&] (Tazu::DownloadManager::DownloadResult r)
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
                                { return manager.hasProduct (1); },
                                20000))
        {
            std::printf ("no catalogue\n");
            return 1;
        }
        bench::pumpUntil ([]
                          { return false; },
                          200);

        auto& product = manager.getProduct (1);
        const juce::File library (manager.getFamilyFolder ("welko"));

        // One run of the job from nothing on disk; the peak memory is that of the run.
        auto runOurs = [&] (double& peak)
        {
            library.getChildFile ("Samples").deleteRecursively();
            product.status = product::Instance::download;
            bench::resetPeak();
            const auto start = std::chrono::steady_clock::now();
            manager.queueDownload (1, false);
            bench::pumpUntil ([&]
                              { return manager.getQueueSize() == 0 && product.isIdle(); },
                              3600 * 1000);
            const auto s = bench::seconds (start);
            peak = bench::peakMiB();
            return s;
        };

        double peak = 0, secondPeak = 0;
        const auto first = runOurs (peak);
        const auto list = manager.getFileList (product);
        int valid = 0;
        for (const auto& f : list->files)
            valid += f.verified ? 1 : 0;

        // The same URLs for aria2c, each to its own name.
        const auto folder = juce::File (sandbox).getChildFile ("aria2");
        folder.createDirectory();
        const auto urlFile = juce::File (sandbox).getChildFile ("urls.txt");
        juce::String urls;
        int n = 0;
        for (const auto& [crc, url] : list->urls)
            urls << url << "\n  out=file" << n++ << "\n";
        urlFile.replaceWithText (urls);

        const auto command = "aria2c -q -j 8 --file-allocation=none --allow-overwrite=true --auto-file-renaming=false"
                             " --ca-certificate='"
                             + TazuService::TestService::caFile() + "' -d '" + folder.getFullPathName().toStdString()
                             + "' -i '" + urlFile.getFullPathName().toStdString() + "'";
        auto runAria = [&]
        {
            const auto t = bench::timeCommand (command);
            folder.deleteRecursively();
            folder.createDirectory();
            return t;
        };
        const auto firstAria = runAria();

        // Each tool twice, alternating, best run of each: neither alone meets the other's dirty pages.
        const auto second = runOurs (secondPeak);
        const auto ours = std::min (first, second);
        peak = std::max (peak, secondPeak);
        const auto secondAria = runAria();
        const auto aria = firstAria < 0 || secondAria < 0 ? -std::abs (firstAria) : std::min (firstAria, secondAria);

        const auto mib = (double) totalBytes / 1048576.0;
        std::printf ("download of %d files, %.0f MiB: %d verified\n", fileCount, mib, valid);
        std::printf ("  ours    %.3f s  (%.0f MiB/s; runs %.3f s and %.3f s), peak resident memory %.1f MiB\n", ours, mib / ours, first, second, peak);
        std::printf ("  aria2c  %.3f s  (%.0f MiB/s; runs %.3f s and %.3f s)%s\n", std::abs (aria), mib / std::abs (aria), std::abs (firstAria), std::abs (secondAria), aria < 0 ? " (failed)" : "");
        std::printf ("  ours / aria2c = %.2fx (goal <= 1)\n", ours / std::abs (aria));
        manager.stopAll();
    }
    juce::File (sandbox).deleteRecursively();
    juce::MessageManager::deleteInstance();
    return 0;
}
