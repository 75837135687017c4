// Deep verification of a product of 2 GiB in 2,000 files (warm cache) against
// rhash --crc32c over the same files and against reading them (cat > /dev/null).
//
//   build/bench/jobs/tazu_bench_verify [total MiB] [files]
//
// TAZU_BENCH_DIR chooses where the files are made (default /tmp).

#include "BenchSupport.h"

#include <Crc32c.h>

int main (int argc, char** argv)
{
    const juce::int64 totalBytes = (argc > 1 ? std::atoll (argv[1]) : 2048) * 1024 * 1024;
    const int fileCount = argc > 2 ? std::atoi (argv[2]) : 2000;

    const auto sandbox = bench::makeSandbox();
    juce::MessageManager::getInstance();
    {
        bench::Manager m ("https://127.0.0.1:9");
        auto& manager = *m.manager;
        manager.handleCatalogueReply (R"({"families":["welko"],"familyNames":{"welko":"Welko"},"categories":{"welko":["exp"]},
            "data":{"welko":{"exp":[{"PRODUCT_ID":1,"FAMILY":"welko","DISPLAY_NAME":"Bench"}]}}})");
        const juce::File library (manager.getFamilyFolder ("welko"));
        const auto folder = library.getChildFile ("Samples");
        folder.createDirectory();

        // Files of varied sizes that add up to the total.
        std::printf ("making %d files, %lld MiB in %s ...\n", fileCount, (long long) (totalBytes >> 20), folder.getFullPathName().toRawUTF8());
        juce::Random random (1);
        std::vector<juce::int64> sizes ((size_t) fileCount);
        juce::int64 sum = 0;
        for (auto& s : sizes)
            sum += (s = 1000 + random.nextInt (2000));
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
            for (juce::int64 done = 0; done < size;)
            {
                const auto n = (size_t) juce::jmin ((juce::int64) 1 << 21, size - done);
                out.write (offset, n);
                done += (juce::int64) n;
            }
            out.flush();
            // The same bytes again, for the listed checksum.
            juce::uint32 crc = 0;
            {
                juce::FileInputStream in (folder.getChildFile (name));
                juce::MemoryBlock all;
                in.readIntoMemoryBlock (all);
                crc = crc32c (all);
            }
            entries.add ("{\"NAME\":\"$welko$/Samples/" + name + "\",\"SIZE\":" + juce::String (size)
                         + ",\"CRC32C\":" + juce::String (crc) + "}");
        }
        manager.parseFileList (1, "{\"files\":[" + entries.joinIntoString (",") + "],\"total_length\":" + juce::String (totalBytes) + "}");

        const auto quoted = "'" + folder.getFullPathName().toStdString() + "'";
        const auto catCommand = "find " + quoted + " -type f -print0 | xargs -0 cat > /dev/null";
        const auto rhashCommand = "rhash --crc32c -r " + quoted + " > /dev/null";
        bench::timeCommand (catCommand); // warm the cache

        auto best = [] (auto run)
        {
            double b = 1e9;
            for (int i = 0; i < 3; ++i)
                b = std::min (b, run());
            return b;
        };

        bench::resetPeak();
        const auto before = bench::peakMiB();
        int present = 0;
        const auto ours = best ([&]
                                {
            const auto start = std::chrono::steady_clock::now();
            const auto result = manager.verifyFiles (manager.getProduct (1), true, true, {});
            present = result.presentFiles;
            return bench::seconds (start); });
        const auto peak = bench::peakMiB();

        const auto rhash = best ([&]
                                 { return bench::timeCommand (rhashCommand); });
        const auto cat = best ([&]
                               { return bench::timeCommand (catCommand); });

        std::printf ("deep verification: %d of %d files valid\n", present, fileCount);
        std::printf ("  ours   %.3f s  (%.0f MiB/s)\n", ours, (double) totalBytes / 1048576.0 / ours);
        std::printf ("  rhash  %.3f s  -> rhash / ours = %.2fx (goal >= 2)\n", rhash, rhash / ours);
        std::printf ("  cat    %.3f s  -> ours / cat   = %.2fx (goal <= 1.5)\n", cat, ours / cat);
        std::printf ("  peak resident memory during the check: %.1f MiB (%.1f MiB before; goal < 64)\n", peak, before);
    }
    juce::File (sandbox).deleteRecursively();
    juce::MessageManager::deleteInstance();
    return 0;
}
