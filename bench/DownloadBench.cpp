// The transfer layer alone (not the download job: no file list, checks, renames, dates or
// verification; bench/jobs/tazu_bench_download_job measures the job end to end).
// Downloads one set of files with Tazu::MultiplexedCurl, with curl --parallel and with aria2c,
// all from the same local content service (HTTP/1.1 over TLS), and then with MultiplexedCurl
// and curl over HTTP/2 from nghttpd serving the same bodies. Prints wall time, client CPU
// time and the ratios. Every client writes the bodies to files in /dev/shm (or TMPDIR).
//
//   tazu_bench_downloads [--set big|small|both] [--parallel N] [--repeat N]
//                        [--only multiplexed|curl|aria2c|multiplexed-h2|curl-h2]

#include <CurlInputStream.h>
#include <MultiplexedCurl.h>

#include <lib/ContentService.h>
#include <testing/Http2Server.h>

#include <juce_core/juce_core.h>

#include <cstdio>
#include <map>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Measures each client on one generated file set at a time and compares the results. main reads
// the options and hands each chosen set to runSet, which starts a content service, signs in for
// the URLs and passes one closure per client to best. The closures end in runMultiplexed or
// runTool, and printRow sets each result beside the MultiplexedCurl run of the same protocol. A
// Measurement left at zero stands for a client that did not run.
extern char** environ;

namespace
{
struct Measurement
{
    double wallSeconds = 0, cpuSeconds = 0;
    juce::int64 bytes = 0;
    bool ok = false;
};

struct FileSet
{
    juce::String name;
    TazuService::Catalogue::GenerateOptions options;
};

double seconds (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec / 1e6; }

// User plus system time since the counter began, so callers subtract two readings. RUSAGE_THREAD
// covers the calling thread, RUSAGE_CHILDREN the children already waited for.
double cpuOf (int who)
{
    rusage usage {};
    getrusage (who, &usage);
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

juce::int64 bytesIn (const juce::File& folder)
{
    juce::int64 total = 0;
    for (auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        total += entry.getFileSize();
    return total;
}

juce::File scratchRoot()
{
    juce::File shm ("/dev/shm");
    auto base = shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto root = base.getNonexistentChildFile ("tazu-download-bench", {}, false);
    root.createDirectory();
    return root;
}

/** Runs a command line tool and measures its wall and CPU time. */
Measurement runTool (const juce::StringArray& args, const juce::File& outFolder)
{
    // argv points into these strings, so storage is filled completely first: growing the vector
    // later could move them and leave dangling pointers.
    std::vector<std::string> storage;
    for (auto& a : args)
        storage.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    Measurement m;
    const auto cpuBefore = cpuOf (RUSAGE_CHILDREN);
    const auto start = juce::Time::getMillisecondCounterHiRes();

    pid_t pid = -1;
    // An error here returns the zero Measurement, which printRow leaves out.
    if (posix_spawnp (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return m;
    int status = 0;
    // Must come before the second CPU reading: a child's time is added to RUSAGE_CHILDREN once it
    // has been waited for.
    waitpid (pid, &status, 0);

    m.wallSeconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    m.cpuSeconds = cpuOf (RUSAGE_CHILDREN) - cpuBefore;
    m.ok = WIFEXITED (status) && WEXITSTATUS (status) == 0;
    // Sizes are summed after both clocks have been read, so the folder scan is not charged to the
    // tool.
    m.bytes = bytesIn (outFolder);
    return m;
}

Measurement runMultiplexed (const std::vector<std::string>& urls, const juce::File& outFolder, int parallel)
{
    Measurement m;
    // Counts the calling thread alone, because the content service object lives in the same
    // process and its threads would otherwise add to the client's figure.
    const auto cpuBefore = cpuOf (RUSAGE_THREAD);
    const auto start = juce::Time::getMillisecondCounterHiRes();

    Tazu::MultiplexedCurl multi (parallel);
    multi.userAgent = "dorvo/3.1.8";
    multi.maxAttempts = 5;
    int failures = 0;

    for (size_t i = 0; i < urls.size(); ++i)
    {
        const auto target = outFolder.getChildFile (juce::String ((int) i));
        // The callback is called after this loop pass has ended, so target is copied; failures is
        // shared by reference and stays valid until run() returns. Files are named by index, which
        // keeps equal file names in different URLs apart.
        multi.addTransfer (juce::URL::createWithoutParsing (urls[i]), [target, &failures] (Tazu::MultiplexedCurl::Transfer& t)
                           {
            if (! t.finished)
                return;
            // JUCE's stream appends to an existing file, so outFolder has to start empty;
            // folderFor sees to that.
            juce::FileOutputStream out (target);
            if (! t.ok || ! out.openedOk() || ! out.write (t.data.data(), t.data.size()))
                ++failures; });
    }
    multi.run();

    m.wallSeconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    m.cpuSeconds = cpuOf (RUSAGE_THREAD) - cpuBefore;
    m.ok = failures == 0;
    m.bytes = bytesIn (outFolder);
    return m;
}

/** Signs in and reads the product's file list: the download URLs as the service wrote them. */
std::vector<std::string> signedUrls (const std::string& base, int productId, const std::string& user, const std::string& password)
{
    // Escaped as parameters so that a character such as & stays inside its value: a&b is sent as
    // a%26b.
    const auto body = "username=" + juce::URL::addEscapeChars (user, true) + "&password=" + juce::URL::addEscapeChars (password, true);
    Tazu::CurlInputStream login (juce::URL::createWithoutParsing (base + "/login/dorvo/").withPOSTData (body), true);
    login.connect (nullptr);
    login.readEntireStreamAsString();
    // Keeps the name and value and drops the attributes: id=7; Path=/ becomes id=7.
    const auto cookie = login.getResponseHeaders()["set-cookie"].upToFirstOccurrenceOf (";", false, false);

    Tazu::CurlInputStream list (juce::URL::createWithoutParsing (base + "/products/urls/3.1.8/windows/" + std::to_string (productId) + "/"), false);
    list.withExtraHeaders ("Cookie: " + cookie);
    const auto json = juce::JSON::parse (list.readEntireStreamAsString());

    std::vector<std::string> urls;
    // The values are the URLs and the member names are not used. A reply without a urls object
    // gives an empty list.
    if (auto* object = json.getProperty ("urls", {}).getDynamicObject())
        for (auto& member : object->getProperties())
            urls.push_back (member.value.toString().toStdString());
    return urls;
}

void printRow (const char* tool, const Measurement& m, const Measurement& reference)
{
    if (m.wallSeconds == 0 && m.bytes == 0)
        return; // not run
    // Decimal megabytes: 100,000,000 bytes in 2 s print as 50.0 MB/s. The ratios below divide by
    // the reference, so 12 s against 10 s prints x1.20, and a reference of zero prints x0.00.
    const auto mbps = m.wallSeconds > 0 ? (double) m.bytes / m.wallSeconds / 1e6 : 0.0;
    std::printf ("  %-34s %8.2f s %8.2f s CPU %9.1f MB/s   wall x%.2f  CPU x%.2f%s\n", tool, m.wallSeconds, m.cpuSeconds, mbps, reference.wallSeconds > 0 ? m.wallSeconds / reference.wallSeconds : 0.0, reference.cpuSeconds > 0 ? m.cpuSeconds / reference.cpuSeconds : 0.0, m.ok ? "" : "  (FAILED)");
}

juce::String onlyRun; // "--only <name>": run just that measurement (for profiling)

Measurement best (std::function<Measurement()> run, int repeat, const char* name)
{
    Measurement result;
    // A run not chosen returns zeros without calling the closure, so its folder and inputs are not
    // prepared either.
    if (onlyRun.isNotEmpty() && onlyRun != name)
        return result;
    for (int i = 0; i < repeat; ++i)
    {
        auto m = run();
        // The first run is taken as it is, and a later one replaces it when it succeeded in less
        // wall time: good runs of 2.1, 1.9 and 2.0 s give 1.9. The CPU time and bytes come from
        // that same run.
        if (i == 0 || (m.ok && m.wallSeconds < result.wallSeconds))
            result = m;
    }
    return result;
}

void runSet (const FileSet& set, int parallel, int repeat, const juce::String& caFile)
{
    auto catalogue = TazuService::Catalogue::generate (set.options);
    TazuService::ServiceConfig config;
    config.alsoIpv6 = false;
    config.threads = 64;
    TazuService::ContentService service (catalogue, config);
    std::string error;
    if (! service.start (&error))
    {
        std::printf ("service did not start: %s\n", error.c_str());
        return;
    }

    // Both sets in main ask for one family with one product, so the first product holds the whole
    // set.
    const int productId = catalogue.families.front().products.front();
    const auto& user = catalogue.users.front();
    auto urls = signedUrls (service.baseUrl(), productId, user.username, user.password);
    juce::int64 expected = 0;
    for (auto& f : service.fileList (productId))
        expected += (juce::int64) f.size;

    std::printf ("\n%s: %d files, %.1f MiB, %d parallel transfers\n", set.name.toRawUTF8(), (int) urls.size(), (double) expected / 1048576.0, parallel);

    auto scratch = scratchRoot();
    // Empties the client's folder before each repeat, so bytesIn counts that repeat alone.
    auto folderFor = [&scratch] (const char* tool)
    {
        auto f = scratch.getChildFile (tool);
        f.deleteRecursively();
        f.createDirectory();
        return f;
    };

    // Inputs of the command line tools.
    auto curlConfig = scratch.getChildFile ("curl.config");
    auto ariaList = scratch.getChildFile ("aria2.list");
    // Rewrites both input files before a tool starts, outside its timing. curl gets a full output
    // path; aria2c gets a bare index because its -d option supplies the folder, and its option
    // lines must be indented. Entry 3 goes to a file named 3 either way.
    auto writeInputs = [&] (const std::vector<std::string>& list, const juce::File& curlOut, const juce::File& ariaOut)
    {
        juce::String curlText, ariaText;
        for (size_t i = 0; i < list.size(); ++i)
        {
            curlText << "url = \"" << list[i] << "\"\noutput = \"" << curlOut.getChildFile (juce::String ((int) i)).getFullPathName() << "\"\n";
            ariaText << list[i] << "\n  out=" << juce::String ((int) i) << "\n";
        }
        curlConfig.replaceWithText (curlText);
        ariaList.replaceWithText (ariaText);
        juce::ignoreUnused (ariaOut);
    };

    const auto par = juce::String (parallel);

    auto multiplexed = best ([&]
                             { return runMultiplexed (urls, folderFor ("multiplexed"), parallel); },
                             repeat,
                             "multiplexed");
    auto curl = best ([&]
                      {
        auto out = folderFor ("curl");
        writeInputs (urls, out, {});
        // --fail turns an HTTP error into a non-zero exit code, which runTool reports as a failed
        // run.
        return runTool ({ "curl", "--silent", "--show-error", "--no-progress-meter", "--fail", "--parallel", "--parallel-max", par, "--cacert", caFile, "-K",
                          curlConfig.getFullPathName() },
                        out); },
                      repeat,
                      "curl");
    auto aria = best ([&]
                      {
        auto out = folderFor ("aria2c");
        writeInputs (urls, {}, out);
        // -x 1 and -s 1 keep each file on one connection in one piece, so -j alone sets the
        // parallelism, and no time goes into preallocating files.
        return runTool ({ "aria2c", "-q", "-j", par, "-x", "1", "-s", "1", "--ca-certificate=" + caFile, "--check-certificate=true",
                          "--file-allocation=none", "--allow-overwrite=true", "--auto-file-renaming=false", "-d", out.getFullPathName(), "-i",
                          ariaList.getFullPathName() },
                        out); },
                      repeat,
                      "aria2c");

    std::printf (" HTTP/1.1 (content service)\n");
    printRow ("Tazu::MultiplexedCurl", multiplexed, multiplexed);
    printRow ("curl --parallel", curl, multiplexed);
    printRow ("aria2c", aria, multiplexed);
    // With all three measured, 2.0 s against the faster tool's 2.5 s prints 0.80, so a figure
    // below 1 favours MultiplexedCurl.
    const auto faster = juce::jmin (curl.wallSeconds, aria.wallSeconds);
    std::printf ("  MultiplexedCurl wall / faster of curl and aria2c: %.2f; CPU / lower of the two: %.2f; bytes ok: %s\n",
                 multiplexed.wallSeconds / faster,
                 multiplexed.cpuSeconds / juce::jmin (curl.cpuSeconds, aria.cpuSeconds),
                 multiplexed.bytes == expected && curl.bytes == expected && aria.bytes == expected ? "yes" : "NO");

    // The same bodies over HTTP/2.
    if (TazuService::Http2Server::isAvailable())
    {
        auto root = scratch.getChildFile ("h2root");
        if (service.materialise (root.getFullPathName().toStdString(), { productId }))
        {
            TazuService::Http2Server h2 (root.getFullPathName().toStdString(), 4);
            if (h2.start (&error))
            {
                std::vector<std::string> h2urls;
                // These URLs are the server's base plus each file's path; the sign-in that
                // signedUrls performs plays no part.
                for (auto& f : service.fileList (productId))
                    h2urls.push_back (h2.baseUrl() + f.urlPath);

                auto m2 = best ([&]
                                { return runMultiplexed (h2urls, folderFor ("multiplexed-h2"), parallel); },
                                repeat,
                                "multiplexed-h2");
                auto c2 = best ([&]
                                {
                    auto out = folderFor ("curl-h2");
                    writeInputs (h2urls, out, {});
                    return runTool ({ "curl", "--silent", "--show-error", "--no-progress-meter", "--fail", "--http2", "--parallel", "--parallel-max", par, "--cacert",
                                      caFile, "-K", curlConfig.getFullPathName() },
                                    out); },
                                repeat,
                                "curl-h2");
                std::printf (" HTTP/2 (nghttpd, same bodies)\n");
                // m2 is the reference here, so the ratios compare clients within HTTP/2 and not
                // with the HTTP/1.1 rows.
                printRow ("Tazu::MultiplexedCurl", m2, m2);
                printRow ("curl --parallel --http2", c2, m2);
            }
        }
    }

    // The client folders stay until here. At the limit of 400 files of 5 MiB, one copy is 2000
    // MiB, and five client folders with h2root come to 12,000 MiB.
    scratch.deleteRecursively();
    service.stop();
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args (argv + 1, argc - 1);
    // An option given last without a value reads as an empty string, since JUCE returns one for an
    // index past the end; --set then matches neither set and nothing runs.
    const auto setArg = args.indexOf ("--set") >= 0 ? args[args.indexOf ("--set") + 1] : juce::String ("both");
    const int parallel = args.indexOf ("--parallel") >= 0 ? args[args.indexOf ("--parallel") + 1].getIntValue() : 8;
    if (args.indexOf ("--only") >= 0)
        onlyRun = args[args.indexOf ("--only") + 1];
    // At least one, so that best has a run to return.
    const int repeat = juce::jmax (1, args.indexOf ("--repeat") >= 0 ? args[args.indexOf ("--repeat") + 1].getIntValue() : 1);
    const juce::String caFile = TAZU_BENCH_CA_FILE;
    std::printf ("Transfer layer alone (Tazu::MultiplexedCurl writing bodies to files), not the download job\n");

    FileSet big { "400 files of 256 KiB to 5 MiB", {} };
    big.options.families = 1;
    big.options.products = 1;
    big.options.files = 400;
    big.options.minFileSize = 256 * 1024;
    big.options.maxFileSize = 5 * 1024 * 1024;

    FileSet small { "2000 small files of 1 to 40 KiB", {} };
    small.options.families = 1;
    small.options.products = 1;
    small.options.files = 2000;
    small.options.minFileSize = 1024;
    small.options.maxFileSize = 40 * 1024;

    if (setArg == "big" || setArg == "both")
        runSet (big, parallel, repeat, caFile);
    if (setArg == "small" || setArg == "both")
        runSet (small, parallel, repeat, caFile);
    return 0;
}
