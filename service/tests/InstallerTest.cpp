/*
 * Checks the fake installers that the test service produces: their signatures, the files they
 * install, their reaction to switches, and the outdated installations the service can write. An
 * InstallerRun stores an image as an executable in a temporary folder, runs it as a child process
 * whose environment points into that folder, and reads back its JSON log. The tests compare files
 * and log with the service's own lists and with PluginFiles. The children really run, so the tests
 * need fork and execve, and one also needs Linux's /proc.
 */
#include "TestEnvironment.h"
#include "installer/PluginFiles.h"
#include "lib/Crc32c.h"
#include "lib/Signing.h"
#include "testing/TestService.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using TazuService::InstallerSignature;
using TazuService::Signer;
using TazuService::TestService;
namespace fs = std::filesystem;

namespace
{
// A file that cannot be opened gives an empty string, so log() returns no lines when the installer
// never wrote any.
std::string readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/** A sandbox for one installer run: its own data home, Program Files, Common Files and log. */
struct InstallerRun
{
    // Members are initialised in the order they are declared: root reads temp, and the two paths
    // after it read root. Moving them would use strings that are not built yet.
    TazuTest::TempFolder temp;
    std::string root = temp.get().getFullPathName().toStdString();
    std::string commonFiles = root + "/Common Files";
    std::string logFile = root + "/installers.log";

    std::string write (const std::string& image)
    {
        auto path = root + "/Setup " + std::to_string (counter++) + ".exe";
        // The temporary stream closes at the end of this statement. The image is then complete and
        // no longer open for writing, which Linux requires before it will execute a file.
        std::ofstream (path, std::ios::binary) << image;
        chmod (path.c_str(), 0755);
        return path;
    }

    /** Starts the installer with these arguments, the way a child process gets them. */
    pid_t spawn (const std::string& exe, const std::vector<std::string>& args)
    {
        // This is the child's entire environment; nothing is inherited, so the folders it looks up
        // come from the sandbox and not from the account running the tests.
        std::vector<std::string> env { "HOME=" + root, "XDG_DATA_HOME=" + root + "/share", "ProgramFiles=" + root + "/Program Files", "CommonProgramFiles=" + commonFiles, "TAZU_INSTALLER_LOG=" + logFile };
        // Both arrays borrow pointers into exe, args and env, and execve needs a null pointer at
        // the end of each. They are built before the fork, so the child has nothing left to do but
        // execve.
        std::vector<char*> argv { const_cast<char*> (exe.c_str()) }, envp;
        for (auto& a : args)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);
        for (auto& e : env)
            envp.push_back (const_cast<char*> (e.c_str()));
        envp.push_back (nullptr);
        pid_t pid = fork();
        if (pid == 0)
        {
            execve (exe.c_str(), argv.data(), envp.data());
            // Reached only when execve failed. _exit skips the exit handlers and buffered output
            // copied from the test process, and run then reports 127.
            _exit (127);
        }
        return pid;
    }

    // Waits for the child to end. A child killed by a signal has no exit code and gives -1.
    int run (const std::string& exe, const std::vector<std::string>& args)
    {
        int status = 0;
        waitpid (spawn (exe, args), &status, 0);
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

    // Parsing without exceptions turns a malformed line into a discarded value, so it still counts
    // as a line and shows up in the size checks.
    std::vector<nlohmann::json> log() const
    {
        std::vector<nlohmann::json> lines;
        std::istringstream in (readFile (logFile));
        for (std::string line; std::getline (in, line);)
            lines.push_back (nlohmann::json::parse (line, nullptr, false));
        return lines;
    }

    int counter = 0;
};
} // namespace

TEST (Installers, ServedInstallersAreSignedWithTheTestKey)
{
    TestService svc;
    ASSERT_TRUE (svc.ok());
    const auto key = TestService::signingPublicKeyHex();
    // 64 hex digits are a key of 32 bytes.
    ASSERT_EQ (key.size(), 64u);

    struct Case
    {
        InstallerSignature signature;
        bool verifies;
        // Tells an unsigned image from a badly signed one: altered and wrongKey fail to verify but
        // still carry a trailer.
        bool trailer;
    };
    for (auto c : { Case { InstallerSignature::valid, true, true }, Case { InstallerSignature::none, false, false }, Case { InstallerSignature::altered, false, true }, Case { InstallerSignature::wrongKey, false, true } })
    {
        SCOPED_TRACE ((int) c.signature);
        svc->setInstallerSignature (110001, c.signature);
        auto image = svc->installerImage (110001);
        std::string payload;
        EXPECT_EQ (Signer::verify (image, key, &payload), c.verifies);
        EXPECT_EQ (Signer::hasTrailer (image), c.trailer);
        if (c.verifies)
        {
            // A signed image is its payload plus 72 bytes, so an image of 1072 bytes verifies with
            // a payload of 1000.
            EXPECT_EQ (payload.size(), image.size() - 72);
        }
        // The file list describes the installer that is served.
        auto list = svc->fileList (110001);
        ASSERT_TRUE (list[0].installer);
        EXPECT_EQ (list[0].name, "$tmp$/Welko Setup.exe");
        EXPECT_EQ (list[0].size, image.size());
        EXPECT_EQ (list[0].crc32c, TazuService::crc32c (image.data(), image.size()));
    }
    // The application's own installer is signed as well.
    EXPECT_TRUE (Signer::verify (svc->installerImage (0), key));

    // Nothing in an installer looks like a version block to a scan for one.
    EXPECT_EQ (svc->installerImage (110001).find (std::string ("\xBD\x04\xEF\xFE", 4)), std::string::npos);
}

TEST (Installers, FakeInstallerWritesVersionedPluginsAndRecordsItsCommandLine)
{
    TestService svc;
    ASSERT_TRUE (svc.ok());
    struct Case
    {
        const char* what;
        std::vector<std::string> args;
        // clap is expected in each case, even where /COMPONENTS= does not name it. Without that
        // switch all four formats are expected; an empty list leaves clap alone.
        std::vector<std::string> formats; // what ends up installed
    };
    // Arguments as a child process gets them from the quoted command line.
    const std::vector<Case> cases {
        { "all formats", { "/verysilent", "/sp-", "/DIR=\"@/VST Plugins\"" }, { "vst2", "vst3", "aax", "clap" } },
        { "vst3 only", { "/verysilent", "/sp-", "/DIR=\"@/VST Plugins\"", "/COMPONENTS=\"vst3\"" }, { "vst3", "clap" } },
        { "none listed", { "/verysilent", "/sp-", "/DIR=\"@/VST Plugins\"", "/COMPONENTS=\"\"" }, { "clap" } },
        { "unquoted arguments", { "/VERYSILENT", "/SP-", "/DIR=@/VST Plugins", "/COMPONENTS=vst2,aax" }, { "vst2", "aax", "clap" } },
        { "quoted value split at its blank", { "/verysilent", "/sp-", "/DIR=\"@/VST", "Plugins\"" }, { "vst2", "vst3", "aax", "clap" } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new sandbox for each case keeps the plugins of one from passing as the result of the
        // next.
        InstallerRun run;
        std::vector<std::string> args;
        for (auto a : c.args)
        {
            // The sandbox root is not known when the table is built, so "@" stands for it. With a
            // root of /tmp/a, "@/VST Plugins" becomes "/tmp/a/VST Plugins".
            if (auto at = a.find ('@'); at != std::string::npos)
                a.replace (at, 1, run.root);
            args.push_back (a);
        }
        auto exe = run.write (svc->installerImage (110001));
        ASSERT_EQ (run.run (exe, args), 0);

        std::set<std::string> formats (c.formats.begin(), c.formats.end());
        ::setenv ("CommonProgramFiles", run.commonFiles.c_str(), 1);
        // targets runs in this process and not in the child, so the variable set just above gives
        // it the same Common Files folder that spawn gave the installer.
        for (auto& t : TazuService::PluginFiles::targets ({ "Welko" }, { "vst2", "vst3", "aax", "clap" }, run.root + "/VST Plugins", false))
        {
            SCOPED_TRACE (t.path);
            // Checks both directions: a requested format must be there and one not requested must
            // be absent.
            EXPECT_EQ (fs::exists (t.path), formats.count (t.format) == 1);
            if (fs::exists (t.path))
            {
                EXPECT_EQ (TazuService::PluginFiles::readVersion (readFile (t.path)), "2.4.1");
            }
        }
        auto log = run.log();
        ASSERT_EQ (log.size(), 2u);
        EXPECT_EQ (log[0]["event"], "started");
        EXPECT_EQ (log[0]["productId"], 110001);
        EXPECT_EQ (log[0]["dir"], run.root + "/VST Plugins");
        EXPECT_EQ (log[0]["verysilent"], true);
        // The logged arguments leave out the program name. In the split case there are still four
        // of them, although dir comes back as one joined path.
        EXPECT_EQ (log[0]["argv"].size(), args.size());
        EXPECT_EQ (log[1]["exitCode"], 0);
    }
    ::unsetenv ("CommonProgramFiles");
}

TEST (Installers, BehaviourSwitchesFailHangAndSlowDown)
{
    TestService svc;
    ASSERT_TRUE (svc.ok());
    InstallerRun run;
    const std::vector<std::string> silent { "/verysilent", "/sp-", "/DIR=\"" + run.root + "/VST\"" };

    // Without a silent switch the installer would wait for the user: it refuses.
    EXPECT_EQ (run.run (run.write (svc->installerImage (110001)), { "/DIR=x" }), 3);
    EXPECT_FALSE (fs::exists (run.root + "/VST/Welko.dll"));

    svc->setInstallerBehaviour (110001, { { "exitCode", 7 } });
    EXPECT_EQ (run.run (run.write (svc->installerImage (110001)), silent), 7);
    // The failed run must leave no plugin behind. That also makes the later check meaningful,
    // since the file can then only come from the delayed run.
    EXPECT_FALSE (fs::exists (run.root + "/VST/Welko.dll"));

    // The run below ends with 0, so this setting replaces the exit code of 7 and does not add to
    // it.
    svc->setInstallerBehaviour (110001, { { "delayMs", 300 } });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ (run.run (run.write (svc->installerImage (110001)), silent), 0);
    EXPECT_GE (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (300));
    EXPECT_TRUE (fs::exists (run.root + "/VST/Welko.dll"));

    svc->setInstallerBehaviour (110001, { { "hang", 1 } });
    // Uses spawn because run would wait for an installer that does not end by itself.
    auto pid = run.spawn (run.write (svc->installerImage (110001)), silent);
    // Until it sleeps in its hang (the kernel shows its system call): a run that went on
    // would have ended instead.
    const auto sleeping = [pid]
    {
        std::ifstream call ("/proc/" + std::to_string (pid) + "/syscall");
        std::string number;
        // The first word is the number of the system call the process is blocked in. While it is
        // executing, the kernel writes "running" there, which matches neither number.
        call >> number;
        return number == std::to_string (SYS_clock_nanosleep) || number == std::to_string (SYS_nanosleep);
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! sleeping() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    EXPECT_TRUE (sleeping()) << "the hanging installer never slept";
    int status = 0;
    // With WNOHANG, waitpid returns 0 as long as the child has not ended, and its pid once it has.
    EXPECT_EQ (waitpid (pid, &status, WNOHANG), 0) << "a hanging installer is still running";
    kill (pid, SIGKILL);
    // Collects the killed child, so that no zombie remains and it is gone before the sandbox
    // folder is removed.
    waitpid (pid, &status, 0);
}

TEST (Installers, ApplicationInstallerAndBundles)
{
    TestService svc;
    ASSERT_TRUE (svc.ok());
    InstallerRun run;
    // Set before the image is requested, because the installed version.txt must show this version.
    svc->setLatestAppVersion ("3.2.0");
    EXPECT_EQ (run.run (run.write (svc->installerImage (0)), { "/VERYSILENT" }), 0);
    EXPECT_EQ (readFile (run.root + "/Program Files/Tazu/Tazu Dorvo/version.txt"), "3.2.0\n");
    auto log = run.log();
    ASSERT_FALSE (log.empty());
    EXPECT_EQ (log[0]["role"], "app");
    EXPECT_EQ (log[0]["argv"], nlohmann::json ({ "/VERYSILENT" }));

    // Miravel installs its VST3 as a bundle folder.
    EXPECT_EQ (run.run (run.write (svc->installerImage (130001)), { "/verysilent", "/sp-" }), 0);
    // The outer Miravel.vst3 has to be a folder for this path to exist; the plugin binary of the
    // same name lies inside it.
    EXPECT_TRUE (fs::is_regular_file (run.commonFiles + "/VST3/Miravel.vst3/Contents/x86_64-win/Miravel.vst3"));
    EXPECT_TRUE (fs::exists (run.root + "/Program Files/VSTPlugins/Miravel.dll")) << "no /DIR= gives the default VST2 folder";
}

TEST (Installers, OutdatedInstallationsCanBeWritten)
{
    TestService svc;
    ASSERT_TRUE (svc.ok());
    TazuTest::TempFolder temp;
    const auto root = temp.get().getFullPathName().toStdString();
    ASSERT_TRUE (svc->writeInstalledFiles (110104, { { "$welko$", root + "/Welko Library" } }, TazuService::previousRevision));

    auto current = svc->fileList (110104);
    auto previous = svc->fileList (110104, TazuService::previousRevision);
    // One index walks both lists below, so they must be equally long.
    ASSERT_EQ (current.size(), previous.size());
    int changed = 0;
    for (size_t i = 0; i < current.size(); ++i)
    {
        // The names begin with "$welko$", which is 7 characters: "$welko$/a.wav" becomes "/a.wav"
        // under the folder given for that placeholder.
        auto path = root + "/Welko Library" + current[i].name.substr (7);
        auto bytes = readFile (path);
        ASSERT_EQ (bytes.size(), previous[i].size) << path;
        EXPECT_EQ (TazuService::crc32c (bytes.data(), bytes.size()), previous[i].crc32c);
        // Adds 1 for each file whose content differs between the revisions. The files that do not
        // differ are still checked against the previous list.
        changed += previous[i].crc32c != current[i].crc32c;
        struct stat st
        {
        };
        stat (path.c_str(), &st);
        EXPECT_EQ ((int64_t) st.st_mtime, TazuService::parseIsoTime (previous[i].mtime));
    }
    EXPECT_EQ (changed, 3) << "the demo's outdated product changed three files";

    ASSERT_TRUE (svc->writeInstalledPlugins (110001, root + "/VST", TazuService::previousRevision));
    // The previous revision carries 2.3.0, while the current installer writes 2.4.1, so this tells
    // an old plugin from a new one.
    EXPECT_EQ (TazuService::PluginFiles::readVersion (readFile (root + "/VST/Welko.dll")), "2.3.0");
}
