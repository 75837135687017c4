// tazu-content-service: the local content service for the demo and for manual tests.
// See service/README.md for the options.

#include "lib/ContentService.h"
#include "testing/TestService.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <pthread.h>
#include <string>

using namespace TazuService;

namespace
{
void usage()
{
    std::printf (
        "Usage: tazu-content-service [options]\n"
        "  --catalogue DIR        catalogue folder (default: the demo catalogue)\n"
        "  --generate F,P,N[,MIN,MAX]  a generated catalogue of F families, P products, N files\n"
        "                         (sizes MIN..MAX KiB, default 1..40)\n"
        "  --port N               port (default 48443; 0 picks a free one)\n"
        "  --host ADDR            address to listen on (default 127.0.0.1, plus ::1)\n"
        "  --cert FILE --key FILE server certificate and key (default: the build's test PKI)\n"
        "  --signing-key FILE     Ed25519 key that signs the installers\n"
        "  --user NAME:PASSWORD   add an account (or set the password of an existing one)\n"
        "  --latest-version V     the application version the update query offers\n"
        "  --crash-folder DIR     also write crash uploads there\n"
        "  --materialise DIR      write every file body below DIR/files/ and exit\n"
        "  --write-installed ID   write product ID's content files as installed and exit;\n"
        "                         with --placeholder '$key$=DIR' (repeatable) and --previous\n"
        "                         for the previous (outdated) revision\n"
        "  --write-plugins ID DIR write the plug-in files of product ID (VST2 into DIR) and exit\n"
        "  --print-requests       one line per request on stdout\n");
}
} // namespace

// Collects all options into locals, builds the catalogue from them, then either does the one-off
// write jobs or serves until SIGINT or SIGTERM. Returns 2 for wrong usage, 1 when loading, writing
// or starting fails, and 0 otherwise.
int main (int argc, char** argv)
{
    std::string folder = TestService::demoCatalogueFolder();
    std::string generate, materialise, latest;
    std::vector<std::pair<std::string, std::string>> extraUsers;
    std::map<std::string, std::string> placeholders;
    int writeInstalled = 0, writePlugins = 0;
    std::string pluginFolder;
    int revision = currentRevision;
    ServiceConfig config;
    // Set before the loop, so that --port replaces it.
    config.port = 48443;

    for (int i = 1; i < argc; ++i)
    {
        std::string a = argv[i];
        // Takes the argument after the current option by advancing i; the loop's own ++i then
        // moves on to the next option. The value is taken as it stands, even if it begins with
        // dashes. When nothing follows, the process ends here with 2, so callers need no error
        // path.
        auto next = [&]() -> std::string
        {
            if (i + 1 >= argc)
            {
                std::fprintf (stderr, "%s needs a value\n", a.c_str());
                std::exit (2);
            }
            return argv[++i];
        };
        if (a == "--catalogue")
            folder = next();
        else if (a == "--generate")
            generate = next();
        else if (a == "--port")
            config.port = std::atoi (next().c_str());
        else if (a == "--host")
            config.host = next();
        else if (a == "--cert")
            config.certFile = next();
        else if (a == "--key")
            config.keyFile = next();
        else if (a == "--signing-key")
            config.signingKeyFile = next();
        else if (a == "--crash-folder")
            config.crashFolder = next();
        else if (a == "--materialise")
            materialise = next();
        else if (a == "--latest-version")
            latest = next();
        else if (a == "--print-requests")
            config.printRequests = true;
        else if (a == "--write-installed")
            writeInstalled = std::atoi (next().c_str());
        else if (a == "--previous")
            revision = previousRevision;
        else if (a == "--write-plugins")
        {
            // Each call of next() takes one argument, so the ID has to be read before the folder.
            writePlugins = std::atoi (next().c_str());
            pluginFolder = next();
        }
        else if (a == "--placeholder")
        {
            auto v = next();
            // Splits at the first '=', so the folder may contain one itself: $a$=/x=y gives the
            // key $a$ and the folder /x=y. When a key is given twice, the later folder replaces
            // the earlier one.
            auto eq = v.find ('=');
            if (eq == std::string::npos)
            {
                std::fprintf (stderr, "--placeholder wants $key$=DIR\n");
                return 2;
            }
            placeholders[v.substr (0, eq)] = v.substr (eq + 1);
        }
        else if (a == "--user")
        {
            auto v = next();
            // Splits at the first colon, so a password may contain colons: ann:a:b gives the name
            // ann and the password a:b. An empty name is refused, an empty password is accepted.
            auto colon = v.find (':');
            if (colon == std::string::npos || colon == 0)
            {
                std::fprintf (stderr, "--user wants NAME:PASSWORD\n");
                return 2;
            }
            // Kept aside, because the catalogue that holds the accounts is built only after the
            // loop.
            extraUsers.push_back ({ v.substr (0, colon), v.substr (colon + 1) });
        }
        else if (a == "--help" || a == "-h")
        {
            usage();
            return 0;
        }
        else
        {
            std::fprintf (stderr, "unknown option %s\n", a.c_str());
            usage();
            return 2;
        }
    }

    Catalogue catalogue;
    if (! generate.empty())
    {
        Catalogue::GenerateOptions o;
        unsigned long long minKiB = 0, maxKiB = 0;
        // sscanf returns how many numbers it converted: 3 for 2,10,4 and 5 for 2,10,4,1,40. A
        // result of 4 is a minimum without its maximum and is refused below.
        const int n = std::sscanf (generate.c_str(), "%d,%d,%d,%llu,%llu", &o.families, &o.products, &o.files, &minKiB, &maxKiB);
        if (n != 3 && n != 5)
        {
            std::fprintf (stderr, "--generate wants FAMILIES,PRODUCTS,FILES[,MIN_KIB,MAX_KIB]\n");
            return 2;
        }
        // With three numbers the size limits keep the defaults of GenerateOptions.
        if (n == 5)
        {
            // Shifting by 10 turns KiB into bytes, so 3 becomes 3072. A maximum below the minimum
            // is raised to it: 40,1 sets both limits to 40960 bytes.
            o.minFileSize = minKiB << 10;
            o.maxFileSize = std::max (minKiB, maxKiB) << 10;
        }
        catalogue = Catalogue::generate (o);
    }
    else
    {
        std::string error;
        if (! Catalogue::load (folder, catalogue, error))
        {
            std::fprintf (stderr, "catalogue: %s\n", error.c_str());
            return 1;
        }
    }
    // Runs on loaded and generated catalogues alike. An account added by one pass is found by the
    // next, so giving ann:x and then ann:y adds ann once, with the password y.
    for (auto& [name, password] : extraUsers)
    {
        bool found = false;
        // There is no early exit: if several accounts share the name, all of them get the
        // password.
        for (auto& u : catalogue.users)
            if (u.username == name)
            {
                u.password = password;
                found = true;
            }
        if (! found)
        {
            User u;
            u.username = u.firstname = u.fullname = name;
            u.password = password;
            catalogue.users.push_back (u);
        }
    }
    if (! latest.empty())
        catalogue.latestAppVersion = latest;

    // The catalogue is moved into the service, so the code below reads it through
    // service.catalogue() and no longer through the local variable.
    ContentService service (std::move (catalogue), config);
    // This job returns before start() is called. It also comes before the installed-file jobs, so
    // those are not done when both are asked for.
    if (! materialise.empty())
    {
        std::string error;
        if (! service.materialise (materialise, {}, &error))
        {
            std::fprintf (stderr, "%s\n", error.c_str());
            return 1;
        }
        std::printf ("Wrote the file bodies below %s/files\n", materialise.c_str());
        return 0;
    }

    // Zero stands for "not asked for". Both jobs can run in one call, product files before
    // plug-ins and with the same revision; a failure of the first skips the second.
    if (writeInstalled != 0 || writePlugins != 0)
    {
        std::string error;
        if (writeInstalled != 0 && ! service.writeInstalledFiles (writeInstalled, placeholders, revision, &error))
        {
            std::fprintf (stderr, "%s\n", error.c_str());
            return 1;
        }
        if (writePlugins != 0 && ! service.writeInstalledPlugins (writePlugins, pluginFolder, revision))
        {
            std::fprintf (stderr, "cannot write the plug-ins of %d\n", writePlugins);
            return 1;
        }
        return 0;
    }

    // Signals go to the waiting main thread only.
    sigset_t signals;
    sigemptyset (&signals);
    sigaddset (&signals, SIGINT);
    sigaddset (&signals, SIGTERM);
    // Has to come before start(), because new threads inherit the signal mask of the thread that
    // creates them. A signal that arrives during the start stays pending until sigwait takes it,
    // instead of ending the process by its default action.
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);

    std::string error;
    if (! service.start (&error))
    {
        std::fprintf (stderr, "cannot start: %s\n", error.c_str());
        return 1;
    }
    std::printf ("Tazu content service on %s (version history on %s)\n", service.baseUrl().c_str(), service.versionUrl().c_str());
    std::printf ("Test CA: %s\n", TestService::caFile().c_str());
    // Prints just the first account that is not locked; if all are locked, no account line
    // appears.
    for (auto& u : service.catalogue().users)
        if (! u.locked)
        {
            std::printf ("Demo account: %s  password: %s\n", u.username.c_str(), u.password.c_str());
            break;
        }
    std::printf ("%zu families, %zu products. Ctrl+C stops.\n", service.catalogue().families.size(), service.catalogue().products.size());
    // Output to a pipe or file is usually held in a buffer, so without the flush a reader might
    // see nothing while main waits below.
    std::fflush (stdout);

    int sig = 0;
    // Waiting here lets stop() run as ordinary code on the main thread, free of the limits on what
    // a signal handler may call.
    sigwait (&signals, &sig);
    service.stop();
    return 0;
}
