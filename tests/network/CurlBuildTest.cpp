// The libcurl the program is linked with: TLS through OpenSSL, HTTP/2 and compressed
// replies, and (in the build of our own) no protocol beyond HTTP and HTTPS.

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <set>
#include <string>

TEST (CurlBuild, SpeaksHttpsAndHttp2ThroughOpenSsl)
{
    const auto* info = curl_version_info (CURLVERSION_NOW);
    ASSERT_NE (info, nullptr);

    struct Feature
    {
        int bit;
        const char* name;
    };
    for (const auto& feature : { Feature { CURL_VERSION_SSL, "SSL" }, Feature { CURL_VERSION_HTTP2, "HTTP2" }, Feature { CURL_VERSION_LIBZ, "libz" }, Feature { CURL_VERSION_IPV6, "IPv6" }, Feature { CURL_VERSION_ASYNCHDNS, "asynchronous name look-up" } })
        EXPECT_NE (info->features & feature.bit, 0) << feature.name;

    ASSERT_NE (info->ssl_version, nullptr);
    EXPECT_EQ (std::string (info->ssl_version).rfind ("OpenSSL/", 0), 0u) << info->ssl_version;

    std::set<std::string> protocols;
    for (auto* p = info->protocols; p != nullptr && *p != nullptr; ++p)
        protocols.insert (*p);
    EXPECT_EQ (protocols.count ("https"), 1u);
    if (TAZU_CURL_HTTP_ONLY)
    {
        EXPECT_EQ (protocols, (std::set<std::string> { "http", "https" }));
    }
}
