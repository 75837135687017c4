/*
 * Serves a product's files from nghttpd and checks that they arrive over HTTP/2 as the service's
 * file list describes them. The service writes the files to a temporary folder, nghttpd serves
 * that folder, and the service then hands out URLs that point there. Sign-in and the list still go
 * to the service itself.
 */
#include "HttpsClient.h"
#include "TestEnvironment.h"
#include "lib/Crc32c.h"
#include "testing/Http2Server.h"
#include "testing/TestService.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace ServiceTest;
using TazuService::Http2Server;
using TazuService::TestService;

TEST (Http2, NghttpdServesTheSameBodiesOverHttp2)
{
    if (! Http2Server::isAvailable())
        GTEST_SKIP() << "nghttpd (nghttp2-server) is not installed";
    TestService svc;
    ASSERT_TRUE (svc.ok());
    TazuTest::TempFolder root;
    const auto docs = root.get().getFullPathName().toStdString();
    ASSERT_TRUE (svc->materialise (docs, { 110101 }));

    Http2Server h2 (docs);
    std::string error;
    ASSERT_TRUE (h2.start (&error)) << error;
    // Must come before the list is fetched, because the URLs in that list are expected to start
    // with this base.
    svc->setFileBaseUrl (h2.baseUrl());

    RequestOptions withCookie;
    withCookie.headers = { signIn (svc.baseUrl(), svc.username(), svc.password()) };
    auto list = nlohmann::json::parse (fetch (svc.baseUrl() + "/products/urls/3.1.8/windows/110101/", withCookie).body);
    ASSERT_FALSE (list["files"].empty());
    for (auto& f : list["files"])
    {
        const uint32_t crc = f["CRC32C"];
        auto url = list["urls"][std::to_string (crc)].get<std::string>();
        ASSERT_EQ (url.rfind (h2.baseUrl() + "/files/110101/", 0), 0u) << url;
        RequestOptions o;
        o.http2 = true;
        auto r = fetch (url, o);
        ASSERT_EQ (r.code, CURLE_OK) << r.error;
        EXPECT_EQ (r.status, 200);
        // The http2 option only offers the protocol and libcurl may fall back to HTTP/1.1, so the
        // version actually used is checked.
        EXPECT_EQ (r.httpVersion, CURL_HTTP_VERSION_2_0);
        EXPECT_EQ (r.body.size(), f["SIZE"].get<uint64_t>());
        EXPECT_EQ (TazuService::crc32c (r.body.data(), r.body.size()), crc);
    }
    h2.stop();
    EXPECT_NE (fetch (h2.baseUrl() + "/files/110101/0").code, CURLE_OK);
}
