// The Windows build's download under wine64 against curl.exe built from the same curl,
// OpenSSL and nghttp2 sources, both fetching the same generated files from the Linux
// content service (its own process, a free port, its test CA) into one Wine prefix.
//
// Timed as whole processes from spawn to exit, as on Linux: ours is
// "tazu_dorvo.exe --install_all" (sign-in, catalogue, details, the download job, exit);
// the peer is curl.exe signing in, fetching the catalogue and the file list, then
// "--parallel --parallel-max 8", the times of those processes added. The two alternate in
// every round (the opposite order every other round); the ratio of each round is taken
// and the median printed, with the load. One wineserver runs for the whole benchmark, so
// neither side pays for starting it. There is no goal: Wine's file system is not Windows'.
//
//   tazu_bench_wine_downloads --exe tazu_dorvo.exe --curl curl.exe --prefix DIR
//                             [--shape small|large|all] [--repeats N]

#include "BenchProcess.h"
#include "DownloadShapes.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using namespace bench::downloads;

/** A Linux path as the Windows programs name it: Wine's Z: drive is the root. */
std::string windowsPath (const juce::File& file)
{
    return ("Z:" + file.getFullPathName().replaceCharacter ('/', '\\')).toStdString();
}

struct Wine
{
    std::string wine64, exe, curl;
    juce::File prefix;

    bench::Env environment (const bench::Service& service) const
    {
        return { { "WINEPREFIX", prefix.getFullPathName().toStdString() },
                 { "WINEDEBUG", "-all" },
                 { "WINEARCH", "win64" },
                 { "WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d" },
                 { "TAZU_SERVICE_URL", service.url() },
                 { "TAZU_VERSION_URL", juce::String (service.url()).replace ("//localhost:", "//127.0.0.1:").toStdString() },
                 { "TAZU_CA_FILE", windowsPath (juce::File (service.caFile())) },
                 { "TAZU_DORVO_PASSWORD", password } };
    }

    juce::File driveC() const { return prefix.getChildFile ("drive_c"); }
    juce::File library() const { return driveC().getChildFile ("Libraries/Welko"); }
    juce::File wineserver() const { return juce::File (wine64).getSiblingFile ("wineserver"); }

    /** Everything the program keeps between runs goes, so each run is a first install;
        the family's library folder is set again. */
    bool forgetTheProgram() const
    {
        library().getParentDirectory().deleteRecursively();
        driveC().getChildFile ("ProgramData/Tazu").deleteRecursively();
        for (const auto& user : driveC().getChildFile ("users").findChildFiles (juce::File::findDirectories, false))
        {
            user.getChildFile ("AppData/Roaming/Tazu").deleteRecursively();
            user.getChildFile ("Documents/Tazu").deleteRecursively();
        }
        const auto settings = driveC().getChildFile ("users/Public/Documents/Tazu/welko/settings.json");
        settings.getParentDirectory().getParentDirectory().deleteRecursively();
        settings.getParentDirectory().createDirectory();
        bench::run ({ "sync" }); // no run meets the dirty pages of the one before
        return settings.replaceWithText (R"({"library_folder":"C:\\Libraries\\Welko"})") && library().createDirectory();
    }

    juce::String programLog() const
    {
        juce::String text;
        for (const auto& user : driveC().getChildFile ("users").findChildFiles (juce::File::findDirectories, false))
            for (const auto& f : user.getChildFile ("AppData/Roaming/Tazu/dorvo/log").findChildFiles (juce::File::findFiles, false, "*.txt"))
                text << f.loadFileAsString();
        return text;
    }
};

/** Files and bytes below the folder. */
std::pair<int, juce::int64> contentOf (const juce::File& folder)
{
    int files = 0;
    juce::int64 bytes = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
    {
        ++files;
        bytes += entry.getFileSize();
    }
    return { files, bytes };
}

struct Round
{
    double ours = 0, curl = 0, peerSetup = 0;
    juce::String startUp;
};

bool runShape (const Shape& shape, int repeats, const Wine& wine, const juce::File& sandbox)
{
    const auto started = startService (shape, sandbox);
    if (started == nullptr)
        return false;
    auto& service = *started;
    const auto env = wine.environment (service);
    const auto ca = windowsPath (juce::File (service.caFile()));

    const auto jar = windowsPath (sandbox.getChildFile ("jar"));
    const auto listFile = sandbox.getChildFile ("list.json");
    const std::vector<bench::Args> peerSetup {
        { wine.wine64, wine.curl, "-s", "--fail", "--cacert", ca, "-c", jar, "-o", "NUL", "-d", signInForm, service.url() + "/login/dorvo/" },
        { wine.wine64, wine.curl, "-s", "--fail", "--cacert", ca, "-b", jar, "-o", "NUL", service.url() + "/products/owned/?includeExpired=1" },
        { wine.wine64, wine.curl, "-s", "--fail", "--cacert", ca, "-b", jar, "-o", windowsPath (listFile), service.url() + "/products/urls/3.1.8/windows/1/" },
    };
    auto runPeerSetup = [&]
    {
        double total = 0;
        for (const auto& args : peerSetup)
        {
            const auto t = bench::timeProcess (args, env);
            if (t < 0)
                return -1.0;
            total += t;
        }
        return total;
    };

    const auto listed = runPeerSetup() < 0 ? std::vector<ListedDownload>() : readFileList (listFile.loadFileAsString());
    juce::String curlConfig;
    juce::int64 totalBytes = 0;
    for (const auto& f : listed)
    {
        curlConfig << "url = \"" << f.url << "\"\noutput = \"" << f.relative << "\"\n";
        totalBytes += f.size;
    }
    if ((int) listed.size() != shape.files)
    {
        std::printf ("%s: the service lists %d files, not %d\n", shape.name, (int) listed.size(), shape.files);
        return false;
    }
    const auto curlFile = sandbox.getChildFile ("curl.txt");
    curlFile.replaceWithText (curlConfig);

    auto complete = [&] (const char* who)
    {
        const auto [files, bytes] = contentOf (wine.library());
        if (files == shape.files && bytes == totalBytes)
            return true;
        std::printf ("  %s left %d files, %lld bytes (listed: %d, %lld)\n", who, files, (long long) bytes, shape.files, (long long) totalBytes);
        return false;
    };
    auto runOurs = [&] (Round& r)
    {
        if (! wine.forgetTheProgram())
            return false;
        r.ours = bench::timeProcess ({ wine.wine64, wine.exe, "--install_all", "--username", username }, env);
        const auto log = wine.programLog();
        r.startUp = log.fromLastOccurrenceOf ("Start up time: ", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
        if (r.ours < 0 || ! log.contains ("Unattended install: queued 1 product(s)") || ! log.contains ("Unattended install: finished"))
        {
            std::printf ("  the program failed (%.3f s); its log:\n%s\n", r.ours, log.toRawUTF8());
            return false;
        }
        return complete ("the program");
    };
    auto runCurl = [&] (Round& r)
    {
        if (! wine.forgetTheProgram())
            return false;
        const auto setup = runPeerSetup();
        const auto download = bench::timeProcess ({ wine.wine64, wine.curl, "-s", "--no-progress-meter", "--fail", "--parallel", "--parallel-max", "8", "--create-dirs", "--cacert", ca, "--output-dir", "C:\\Libraries\\Welko", "-K", windowsPath (curlFile) },
                                                  env);
        r.curl = setup + download;
        r.peerSetup = setup;
        return setup > 0 && download > 0 && complete ("curl.exe");
    };

    std::printf ("%s: %d files, %.1f MiB; %d rounds (load %s)\n", shape.name, shape.files, (double) totalBytes / 1048576.0, repeats, bench::loadAverage().c_str());
    std::vector<double> ours, curl, ratios;
    for (int i = 0; i < repeats; ++i)
    {
        Round r;
        const bool ok = i % 2 == 0 ? runOurs (r) && runCurl (r) : runCurl (r) && runOurs (r);
        if (! ok)
            return false;
        std::printf ("  round %d: ours %.3f s (its start-up time %s), curl.exe %.3f s (its sign-in, catalogue and list %.3f s)\n",
                     i + 1,
                     r.ours,
                     r.startUp.toRawUTF8(),
                     r.curl,
                     r.peerSetup);
        ours.push_back (r.ours);
        curl.push_back (r.curl);
        ratios.push_back (r.ours / r.curl);
    }
    wine.library().getParentDirectory().deleteRecursively();

    const auto mib = (double) totalBytes / 1048576.0;
    std::printf ("  median: ours %.3f s (%.0f MiB/s), curl.exe %.3f s (%.0f MiB/s)\n", median (ours), mib / median (ours), median (curl), mib / median (curl));
    std::printf ("  RATIO download %s under Wine, whole processes: ours / curl.exe = %.2fx (no goal, rounds %.2f-%.2f)  [load %s]\n",
                 shape.name,
                 median (ratios),
                 *std::min_element (ratios.begin(), ratios.end()),
                 *std::max_element (ratios.begin(), ratios.end()),
                 bench::loadAverage().c_str());
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    Wine wine;
    wine.wine64 = "/usr/lib/wine/wine64";
    juce::String shapeName = "all";
    int repeats = 5;
    for (int i = 1; i + 1 < argc; ++i)
    {
        const juce::String a (argv[i]);
        const std::string value (argv[i + 1]);
        if (a == "--exe")
            wine.exe = value;
        else if (a == "--curl")
            wine.curl = value;
        else if (a == "--prefix")
            wine.prefix = juce::File (value);
        else if (a == "--wine64")
            wine.wine64 = value;
        else if (a == "--shape")
            shapeName = value;
        else if (a == "--repeats")
            repeats = std::max (1, std::atoi (value.c_str()));
        else
            continue;
        ++i;
    }
    if (! juce::File (wine.exe).existsAsFile() || ! juce::File (wine.curl).existsAsFile() || wine.prefix == juce::File())
    {
        std::printf ("usage: %s --exe tazu_dorvo.exe --curl curl.exe --prefix DIR [--shape small|large|all] [--repeats N]\n", argv[0]);
        return 2;
    }

    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    const auto base = juce::SystemStats::getEnvironmentVariable ("TAZU_BENCH_DIR", "/tmp");
    const auto sandbox = juce::File (base).getNonexistentChildFile ("tazu-wine-bench", {}, false);
    sandbox.createDirectory();

    // One prefix, made once; one wineserver kept for the whole run (-p: persistent).
    const bench::Env prefixEnv { { "WINEPREFIX", wine.prefix.getFullPathName().toStdString() }, { "WINEDEBUG", "-all" }, { "WINEARCH", "win64" }, { "WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d" } };
    wine.prefix.createDirectory();
    bench::timeProcess ({ wine.wineserver().getFullPathName().toStdString(), "-p" }, prefixEnv);
    if (bench::timeProcess ({ wine.wine64, "wineboot", "-i" }, prefixEnv) < 0)
        std::printf ("wineboot failed in %s\n", wine.prefix.getFullPathName().toRawUTF8());

    bool ok = true;
    for (const auto& shape : shapes)
        if (shapeName == shape.name || (shapeName == "all" && juce::String (shape.name) != "huge"))
            ok = runShape (shape, repeats, wine, sandbox) && ok;

    bench::timeProcess ({ wine.wineserver().getFullPathName().toStdString(), "-k" }, prefixEnv);
    sandbox.deleteRecursively();
    return ok ? 0 : 1;
}
