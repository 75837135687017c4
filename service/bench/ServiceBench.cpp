// tazu-service-bench: how fast the content service (HTTP/1.1, one connection per transfer)
// and nghttpd (HTTP/2, multiplexed) deliver file bodies over loopback TLS.
//   tazu-service-bench [connections=8] [files=64] [fileMiB=16]

#include "lib/ContentService.h"
#include "testing/Http2Server.h"
#include "testing/TestService.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace TazuService;

namespace
{
// curl hands each received piece of a body here. Only its length is added to the run's total.
// Returning less than was offered would make curl abort the transfer with a write error.
size_t count (char*, size_t s, size_t n, void* user)
{
    *static_cast<uint64_t*> (user) += s * n;
    return s * n;
}

/** Fetches every URL with at most `parallel` transfers at a time; returns bytes per second. */
double run (const std::vector<std::string>& urls, int parallel, bool http2, int& failures)
{
    // One multi handle drives all transfers on the calling thread, and the write callback runs
    // inside curl_multi_perform, so the shared counters need no lock.
    CURLM* multi = curl_multi_init();
    // HTTP/2 is held to a single connection, so parallel transfers must share it as streams;
    // HTTP/1.1 may open one connection per transfer.
    curl_multi_setopt (multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, http2 ? 1L : (long) parallel);
    curl_multi_setopt (multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    uint64_t bytes = 0;
    size_t next = 0;
    int running = 0;
    failures = 0;
    auto ca = TestService::caFile();
    // Takes the next URL and moves the index on, so a caller must first check that one is left.
    auto add = [&]()
    {
        CURL* h = curl_easy_init();
        curl_easy_setopt (h, CURLOPT_URL, urls[next++].c_str());
        curl_easy_setopt (h, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt (h, CURLOPT_WRITEFUNCTION, count);
        curl_easy_setopt (h, CURLOPT_WRITEDATA, &bytes);
        curl_easy_setopt (h, CURLOPT_HTTP_VERSION, http2 ? CURL_HTTP_VERSION_2TLS : CURL_HTTP_VERSION_1_1);
        // Makes a new HTTP/2 transfer wait for the pending connection to show whether it can
        // multiplex.
        curl_easy_setopt (h, CURLOPT_PIPEWAIT, http2 ? 1L : 0L);
        curl_multi_add_handle (multi, h);
    };
    // The clock starts before the first transfer is added, so connection set-up and TLS handshakes
    // count towards the rate.
    const auto start = std::chrono::steady_clock::now();
    int active = 0;
    while (next < urls.size() && active < parallel)
        add(), ++active;
    do
    {
        curl_multi_perform (multi, &running);
        CURLMsg* msg;
        int left = 0;
        while ((msg = curl_multi_info_read (multi, &left)) != nullptr)
            if (msg->msg == CURLMSG_DONE)
            {
                long status = 0;
                curl_easy_getinfo (msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
                // A transfer adds one failure when curl reports an error or the status is not 200.
                // Bytes it received before that stay in the total.
                failures += msg->data.result != CURLE_OK || status != 200;
                curl_multi_remove_handle (multi, msg->easy_handle);
                curl_easy_cleanup (msg->easy_handle);
                --active;
                // Each finished transfer is replaced at once, which keeps the load at `parallel`
                // until the URLs run out.
                if (next < urls.size())
                    add(), ++active;
            }
        // Sleeps until a socket is ready, for at most 100 ms, instead of spinning. With nothing
        // active the loop ends without this wait.
        if (active > 0)
            curl_multi_poll (multi, nullptr, 0, 100, nullptr);
    } while (active > 0);
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    curl_multi_cleanup (multi);
    return (double) bytes / seconds;
}
} // namespace

int main (int argc, char** argv)
{
    const int connections = argc > 1 ? std::atoi (argv[1]) : 8;
    const int files = argc > 2 ? std::atoi (argv[2]) : 64;
    const uint64_t fileMiB = argc > 3 ? (uint64_t) std::atoi (argv[3]) : 16;

    Catalogue::GenerateOptions o;
    o.families = 1;
    o.products = 2;
    o.files = files;
    // Equal limits give the generated files one size, 16 << 20 = 16777216 bytes by default; the
    // total printed below relies on it.
    o.minFileSize = o.maxFileSize = fileMiB << 20;
    TestService::Options options;
    options.catalogue = Catalogue::generate (o);
    options.setEnvironment = false;
    TestService svc (options);
    if (! svc.ok())
    {
        std::fprintf (stderr, "service: %s\n", svc.error().c_str());
        return 1;
    }
    curl_global_init (CURL_GLOBAL_ALL);

    // File URLs carry a token; take them from the file-list route.
    std::vector<std::string> urls;
    {
        // The login and the list requests share this handle, so cookies set by the login go out
        // with the later requests.
        CURL* h = curl_easy_init();
        std::string body;
        auto login = svc.baseUrl() + "/login/dorvo/";
        auto form = "username=" + svc.username() + "&password=" + svc.password();
        auto ca = TestService::caFile();
        curl_easy_setopt (h, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt (h, CURLOPT_COOKIEFILE, "");
        curl_easy_setopt (h, CURLOPT_URL, login.c_str());
        // curl keeps only the pointer to the form, so the string must live until the request has
        // been performed. This option also turns the request into a POST.
        curl_easy_setopt (h, CURLOPT_POSTFIELDS, form.c_str());
        // The unary plus turns the lambda into a plain function pointer, which a variadic call
        // such as curl_easy_setopt needs.
        curl_easy_setopt (
            h, CURLOPT_WRITEFUNCTION, +[] (char* d, size_t s, size_t n, void* u)
                                      { static_cast<std::string*> (u)->append (d, s * n); return s * n; });
        curl_easy_setopt (h, CURLOPT_WRITEDATA, &body);
        curl_easy_perform (h);
        for (auto& [id, p] : svc->catalogue().products)
        {
            // The write callback appends, so without this the login page or the previous list
            // would stand before the JSON.
            body.clear();
            auto url = svc.baseUrl() + "/products/urls/3.1.8/windows/" + std::to_string (id) + "/";
            // Switches the handle from the login's POST back to GET.
            curl_easy_setopt (h, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt (h, CURLOPT_URL, url.c_str());
            curl_easy_perform (h);
            // Malformed JSON gives a discarded value instead of an exception, and the product is
            // then skipped.
            auto list = Json::parse (body, nullptr, false);
            if (list.is_object())
                for (auto& f : list["files"])
                    if (f["NAME"].get<std::string>().rfind ("$tmp$", 0) != 0)
                        urls.push_back (list["urls"][std::to_string (f["CRC32C"].get<uint32_t>())]);
        }
        curl_easy_cleanup (h);
    }
    // Megabytes here are 10^6 bytes: 128 bodies of 16 MiB print as 2147 MB.
    const double total = (double) urls.size() * (double) (fileMiB << 20) / 1e6;
    std::printf ("%zu bodies, %.0f MB in all\n", urls.size(), total);

    int failures = 0;
    for (int parallel : { 1, connections, 100 })
    {
        auto rate = run (urls, parallel, false, failures);
        std::printf ("content service, HTTP/1.1, %3d connections: %7.0f MB/s (%d failed)\n", parallel, rate / 1e6, failures);
    }

    if (Http2Server::isAvailable())
    {
        // The process id keeps benches running at the same time out of each other's folder.
        auto docs = std::filesystem::temp_directory_path() / ("tazu-bench-" + std::to_string (::getpid()));
        svc->materialise (docs.string());
        Http2Server h2 (docs.string(), connections);
        std::string error;
        if (h2.start (&error))
        {
            std::vector<std::string> h2urls;
            for (auto& [id, p] : svc->catalogue().products)
                for (auto& f : svc->fileList (id))
                    if (! f.installer)
                        h2urls.push_back (h2.baseUrl() + f.urlPath);
            // Here `connections` is the number of streams at a time, since run() allows HTTP/2
            // just one connection.
            auto rate = run (h2urls, connections, true, failures);
            std::printf ("nghttpd, HTTP/2, one connection, %d streams: %7.0f MB/s (%d failed)\n", connections, rate / 1e6, failures);
        }
        else
            std::printf ("nghttpd: %s\n", error.c_str());
        std::filesystem::remove_all (docs);
    }
    return 0;
}
