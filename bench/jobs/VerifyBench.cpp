// Deep verification (every listed file read and its CRC-32C compared) against reading the
// same files with cat (find | xargs cat > /dev/null) and against rhash --crc32c, warm
// page cache. Every side is timed as a whole process, spawn to exit, each started through
// the shell: ours is a child of this benchmark that sets up the product manager with the
// product's file list, checks every file and ends. Each round runs the three in turn, in
// the opposite order every other round; the median of the rounds' ratios is printed. The
// same check in this process is printed beside as detail, with this process's peak
// memory during it.
//
//   build/bench/jobs/tazu_bench_verify [--shape files|large|all] [--repeats N]
//
// files: 2 GiB in 2,000 files; large: 8 files of 512 MiB. TAZU_BENCH_DIR chooses where
// the files are made (default /tmp).

#include "BenchProcess.h"
#include "BenchSupport.h"

#include <Crc32cStream.h>

#include <algorithm>

namespace
{
double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 == 1 ? v[v.size() / 2]
                                             : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

const char* const catalogue = R"({"families":["welko"],"familyNames":{"welko":"Welko"},"categories":{"welko":["exp"]},
        "data":{"welko":{"exp":[{"PRODUCT_ID":1,"FAMILY":"welko","DISPLAY_NAME":"Bench"}]}}})";

/** The child: in the parent's home, the product with the file list at listPath, checked in
    full; 0 when every listed file is valid. */
int runChild (const juce::String& listPath)
{
    juce::MessageManager::getInstance();
    int result = 1;
    {
        bench::Manager m ("https://127.0.0.1:9");
        auto& manager = *m.manager;
        manager.handleCatalogueReply (catalogue);
        manager.parseFileList (1, juce::File (listPath).loadFileAsString());
        const auto& product = manager.getProduct (1);
        const auto verify = manager.verifyFiles (product, true, true, {});
        const auto listed = (int) manager.getFileList (product)->files.size();
        result = listed > 0 && verify.presentFiles == listed ? 0 : 1;
        manager.stopAll();
    }
    juce::MessageManager::deleteInstance();
    return result;
}

void runShape (const char* shapeName, juce::int64 totalBytes, int fileCount, int repeats)
{
    bench::Manager m ("https://127.0.0.1:9");
    auto& manager = *m.manager;
    manager.handleCatalogueReply (catalogue);
    const juce::File library (manager.getFamilyFolder ("welko"));
    const auto folder = library.getChildFile ("Samples");
    folder.deleteRecursively();
    folder.createDirectory();
    // Files of varied sizes that add up to the total.
    std::printf ("making %d files, %lld MiB in %s ...\n", fileCount, (long long) (totalBytes >> 20), folder.getFullPathName().toRawUTF8());
    juce::Random random (1);
    std::vector<juce::int64> sizes ((size_t) fileCount);
    juce::int64 sum = 0;
    for (auto& s : sizes)
        sum += (s = fileCount <= 16 ? 1 : 1000 + random.nextInt (2000)); // a few large files: all alike
    juce::int64 assigned = 0;
    for (size_t i = 0; i < sizes.size(); ++i)
        assigned += (sizes[i] = i + 1 == sizes.size() ? totalBytes - assigned : sizes[i] * totalBytes / sum);

    juce::HeapBlock<char> buffer ((size_t) 4 << 20);
    random.fillBitsRandomly (buffer.get(), (size_t) 4 << 20);
    juce::StringArray entries;
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        const auto name = "Sample " + juce::String ((int) i) + ".wav";
        const auto size = sizes[i];
        auto* offset = buffer.get() + (i * 4099) % ((size_t) 4 << 19);
        juce::FileOutputStream out (folder.getChildFile (name));
        out.setPosition (0);
        out.truncate();
        Tazu::Crc32cStream checksum;
        for (juce::int64 done = 0; done < size;)
        {
            const auto n = (size_t) juce::jmin ((juce::int64) 1 << 21, size - done);
            out.write (offset, n);
            checksum.update (offset, n);
            done += (juce::int64) n;
        }
        const auto crc = checksum.value();
        entries.add ("{\"NAME\":\"$welko$/Samples/" + name + "\",\"SIZE\":" + juce::String (size)
                     + ",\"CRC32C\":" + juce::String (crc) + "}");
    }
    const auto listText = "{\"files\":[" + entries.joinIntoString (",") + "],\"total_length\":" + juce::String (totalBytes) + "}";
    manager.parseFileList (1, listText);
    const auto listFile = Tazu::KnownFolders::home().getChildFile ("list-" + juce::String (shapeName) + ".json");
    listFile.replaceWithText (listText);
    const auto oursCommand = "'" + bench::selfPath() + "' --verify-child '" + listFile.getFullPathName().toStdString() + "'";

    const auto quoted = "'" + folder.getFullPathName().toStdString() + "'";
    const auto catCommand = "find " + quoted + " -type f -print0 | xargs -0 cat > /dev/null";
    const auto rhashCommand = "rhash --crc32c -r " + quoted + " > /dev/null";
    bench::timeCommand (catCommand); // warm the cache

    std::vector<double> ours, cat, rhash, byCat, byRhash, inProcess;
    double peak = 0;
    int present = 0;
    for (int round = 0; round < repeats; ++round)
    {
        double o = 0, c = 0, r = 0;
        auto runOurs = [&]
        {
            o = bench::timeCommand (oursCommand);
            bench::resetPeak();
            const auto start = std::chrono::steady_clock::now();
            const auto result = manager.verifyFiles (manager.getProduct (1), true, true, {});
            inProcess.push_back (bench::seconds (start));
            peak = std::max (peak, bench::peakMiB());
            present = result.presentFiles;
        };
        auto runCat = [&]
        { c = bench::timeCommand (catCommand); };
        auto runRhash = [&]
        { r = bench::timeCommand (rhashCommand); };
        if (round % 2 == 0)
            runOurs(), runCat(), runRhash();
        else
            runRhash(), runCat(), runOurs();
        std::printf ("  round %d: ours %.3f s (in this process %.3f s), cat %.3f s, rhash %.3f s\n", round + 1, o, inProcess.back(), c, r);
        ours.push_back (o);
        cat.push_back (c);
        rhash.push_back (r);
        byCat.push_back (o / c);
        byRhash.push_back (o / r);
    }

    const auto mib = (double) totalBytes / 1048576.0;
    std::printf ("  %d of %d files valid; median: ours %.3f s (%.0f MiB/s), cat %.3f s, rhash %.3f s; "
                 "detail: in this process %.3f s, its peak resident memory %.1f MiB (goal < 64)\n",
                 present,
                 fileCount,
                 median (ours),
                 mib / median (ours),
                 median (cat),
                 median (rhash),
                 median (inProcess),
                 peak);
    if (std::any_of (ours.begin(), ours.end(), [] (double t)
                     { return t < 0; }))
        std::printf ("  a child's check failed\n");
    std::printf ("  RATIO deep verification %s, whole processes: ours / cat = %.2fx (goal <= 1.0), ours / rhash = %.2fx  [load %s]\n",
                 shapeName,
                 median (byCat),
                 median (byRhash),
                 bench::loadAverage().c_str());
    folder.deleteRecursively();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 3 && juce::String (argv[1]) == "--verify-child")
        return runChild (argv[2]);
    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    juce::String shape = "all";
    int repeats = 5;
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (juce::String (argv[i]) == "--shape")
            shape = argv[++i];
        else if (juce::String (argv[i]) == "--repeats")
            repeats = std::max (1, std::atoi (argv[++i]));
    }

    const auto sandbox = bench::makeSandbox();
    juce::MessageManager::getInstance();
    if (shape == "all" || shape == "files")
        runShape ("files", (juce::int64) 2048 << 20, 2000, repeats);
    if (shape == "all" || shape == "large")
        runShape ("large", (juce::int64) 4096 << 20, 8, repeats);
    juce::File (sandbox).deleteRecursively();
    juce::MessageManager::deleteInstance();
    return 0;
}
