/*
 * Tests what the service sends about products: owned lists, file lists, file bodies, logos,
 * updates, version texts and crash uploads. Most tests sign in once in SetUp, fetch a route with
 * that cookie, and follow the addresses in the JSON reply to the content itself, whose bytes are
 * compared with the listed size and CRC or with the service object's own copy. Others call the
 * checksum, body and catalogue code directly. Many numbers here are facts of the demo catalogue,
 * so a change to it has to be matched in these tests.
 */
#include "HttpsClient.h"
#include "lib/Bodies.h"
#include "lib/Crc32c.h"
#include "testing/TestService.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <ctime>
#include <set>

using namespace ServiceTest;
using TazuService::TestService;
using Json = nlohmann::json;

namespace
{
Json parse (const std::string& s) { return Json::parse (s, nullptr, false); }

class CatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (svc.ok()) << svc.error();
        cookie = signIn (svc.baseUrl(), svc.username(), svc.password());
        ASSERT_FALSE (cookie.empty());
    }

    // Sends the fixture's cookie. Tests that need another account, or none, call fetch directly.
    Reply get (const std::string& path)
    {
        RequestOptions o;
        o.headers = { cookie };
        return fetch (svc.baseUrl() + path, o);
    }

    TestService svc;
    std::string cookie;
};

// Reads the time as UTC, so the result does not depend on the machine's time zone:
// "1970-01-02T00:00:00Z" gives 86400. Text that does not fit gives -1, which the callers' checks
// for a value above 0 reject.
int64_t parseIso (const std::string& s)
{
    std::tm tm {};
    if (strptime (s.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm) == nullptr)
        return -1;
    return (int64_t) timegm (&tm);
}
} // namespace

TEST (Crc32c, KnownVectors)
{
    // The CRC of the digits 1 to 9 is the usual check value for CRC-32C and tells it apart from
    // the more common CRC-32.
    EXPECT_EQ (TazuService::crc32c ("123456789", 9), 0xE3069283u);
    EXPECT_EQ (TazuService::crc32c ("", 0), 0u);
    std::string zeros (32, '\0');
    EXPECT_EQ (TazuService::crc32c (zeros.data(), zeros.size()), 0x8A9136AAu);
    // Incremental use gives the same value as one call.
    std::string text = "The quick brown fox jumps over the lazy dog";
    // The CRC of the first 10 bytes goes in as the third argument of the next call, which carries
    // on from there over the rest.
    auto part = TazuService::crc32c (text.data(), 10);
    EXPECT_EQ (TazuService::crc32c (text.data() + 10, text.size() - 10, part), TazuService::crc32c (text.data(), text.size()));
}

TEST (Bodies, RangesMatchTheWholeBody)
{
    const uint64_t seed = TazuService::Bodies::seedFor (1, "$x$/a.bin", 1);
    std::vector<uint8_t> whole (1000), part (333);
    TazuService::Bodies::fill (seed, 0, whole.data(), whole.size());
    // Fills bytes 77 to 409 of the same body. As 77 is odd, the range starts on no word boundary,
    // so the content must depend on the absolute position and not on where a call begins.
    TazuService::Bodies::fill (seed, 77, part.data(), part.size());
    EXPECT_TRUE (std::equal (part.begin(), part.end(), whole.begin() + 77));
    // Bodies::crc gets only the seed and the length, yet must agree with the CRC of the bytes that
    // fill writes.
    EXPECT_EQ (TazuService::Bodies::crc (seed, whole.size()), TazuService::crc32c (whole.data(), whole.size()));
}

TEST_F (CatalogueTest, OwnedProductsListTheDemoFamilies)
{
    auto r = get ("/products/owned/?includeExpired=1");
    ASSERT_EQ (r.status, 200);
    auto doc = parse (r.body);
    ASSERT_TRUE (doc.is_object());
    // JSON arrays compare in order, so this checks the order of the families as well as their
    // names.
    EXPECT_EQ (doc["families"], Json ({ "WELKO", "FARNHOLT", "MIRAVEL" }));
    EXPECT_EQ (doc["familyNames"]["WELKO"], "Welko");
    EXPECT_EQ (doc["familyNames"]["FARNHOLT"], "Farnholt");
    EXPECT_EQ (doc["categories"]["WELKO"], Json ({ "main", "exp" }));

    std::set<int> ids;
    int mains = 0, free = 0, fresh = 0;
    const auto today = std::time (nullptr);
    for (auto& [family, byCategory] : doc["data"].items())
        for (auto& [category, products] : byCategory.items())
            for (auto& p : products)
            {
                ids.insert (p["PRODUCT_ID"].get<int>());
                // Category and family appear twice, as keys of the nesting and as fields of the
                // product, and the two must agree.
                EXPECT_EQ (p["CATEGORY"], category);
                EXPECT_EQ (p["FAMILY"], family);
                for (auto* key : { "VERSION", "LAST_MODIFICATION", "DISPLAY_NAME", "LOGO" })
                    EXPECT_TRUE (p.contains (key)) << key;
                mains += category == "main";
                // value() falls back to false, so products without the field count as not free.
                free += p.value ("FREE", false);
                if (p.contains ("PAYMENT_DATE"))
                {
                    // The field holds only a date, so midnight UTC is added to suit parseIso.
                    // Fresh means paid less than 31 days (2,678,400 seconds) ago by the real
                    // clock, so dates fixed in a catalogue would fail here in time.
                    auto t = parseIso (p["PAYMENT_DATE"].get<std::string>() + "T00:00:00Z");
                    fresh += t > 0 && today - t < 31 * 86400;
                }
            }
    EXPECT_EQ (mains, 3);
    EXPECT_GE (free, 2);
    EXPECT_GE (fresh, 2);
    // These ids must not turn up for any product, in any family or category.
    for (int reserved : { 230447, 227757, 251439 })
        EXPECT_EQ (ids.count (reserved), 0u);
    EXPECT_EQ (ids.count (130102), 1u) << "the expired product comes with includeExpired=1";
    EXPECT_EQ (parse (get ("/products/owned/").body)["data"]["MIRAVEL"]["exp"].size(), 1u);

    ASSERT_EQ (doc["auto-downloads"].size(), 1u);
    auto autoUrl = doc["auto-downloads"][0]["URL"].get<std::string>();
    // The address is complete and is fetched without the cookie, so it has to work on its own.
    auto autoBody = fetch (autoUrl);
    EXPECT_EQ (autoBody.status, 200);
    // Product id 0 selects the automatic downloads, which belong to no product in the list.
    EXPECT_EQ (autoBody.body, svc->fileBody (0, doc["auto-downloads"][0]["NAME"]));
    EXPECT_EQ (doc["delete-list"].size(), 1u);
    // Each rename is a single string, with " > " between its two parts.
    EXPECT_NE (doc["rename-list"][0].get<std::string>().find (" > "), std::string::npos);
}

TEST_F (CatalogueTest, TextRepliesAreCompressedForClientsThatAcceptIt)
{
    RequestOptions o;
    o.headers = { cookie };
    o.decode = true;
    // The body arrives already unpacked, as the parse below needs, while the header still tells
    // how it was sent.
    auto zipped = fetch (svc.baseUrl() + "/products/owned/?includeExpired=1", o);
    EXPECT_EQ (zipped.header ("content-encoding"), "gzip");
    auto plain = get ("/products/owned/?includeExpired=1");
    EXPECT_EQ (plain.header ("content-encoding"), "");
    // Comparing the parsed documents shows that compression changes only the transport.
    EXPECT_EQ (parse (zipped.body), parse (plain.body));
    // File bodies are sent as they are.
    auto urls = parse (get ("/products/urls/3.1.8/windows/110101/").body)["urls"];
    EXPECT_EQ (fetch (urls.begin()->get<std::string>(), o).header ("content-encoding"), "");
}

TEST_F (CatalogueTest, AnAccountSeesOnlyWhatItOwns)
{
    auto other = signIn (svc.baseUrl(), "welko-only@dorvo.example", "dorvo-welko");
    RequestOptions o;
    o.headers = { other };
    auto doc = parse (fetch (svc.baseUrl() + "/products/owned/?includeExpired=1", o).body);
    EXPECT_EQ (doc["families"], Json ({ "WELKO" }));
    // The account gets both expansions here, so the limit lies in the families it sees and not in
    // a shortened list.
    EXPECT_EQ (doc["data"]["WELKO"]["exp"].size(), 2u);
    // Naming the product's id directly must not get round the filtered list.
    EXPECT_EQ (fetch (svc.baseUrl() + "/products/urls/3.1.8/windows/120001/", o).status, 403);
}

TEST_F (CatalogueTest, FileBodiesMatchTheirListedSizeAndCrc)
{
    for (int id : { 110001, 110101 })
    {
        SCOPED_TRACE (id);
        auto r = get ("/products/urls/3.1.8/windows/" + std::to_string (id) + "/");
        ASSERT_EQ (r.status, 200);
        auto list = parse (r.body);
        uint64_t total = 0;
        ASSERT_FALSE (list["files"].empty());
        for (auto& f : list["files"])
        {
            // The CRC is a JSON number here, but its decimal text is the key into "urls" below.
            const uint32_t crc = f["CRC32C"];
            const uint64_t size = f["SIZE"];
            total += size;
            EXPECT_GT (parseIso (f["MTIME"]), 0) << "MTIME is ISO 8601: " << f["MTIME"];
            EXPECT_EQ (f["NAME"].get<std::string>()[0], '$');
            // A JSON object holds one value per key, so files with the same CRC share one address.
            auto url = list["urls"][std::to_string (crc)].get<std::string>();
            auto body = fetch (url); // no cookie: the URL carries its own token
            ASSERT_EQ (body.status, 200) << url;
            EXPECT_EQ (body.body.size(), size);
            // Size and CRC are worked out from the bytes received, so this covers the whole path
            // from the catalogue through the list to the download.
            EXPECT_EQ (TazuService::crc32c (body.body.data(), body.body.size()), crc) << f["NAME"];
        }
        // The total must equal the sum of the sizes listed, as added up in the loop.
        EXPECT_EQ (list["total_length"].get<uint64_t>(), total);
    }
}

TEST_F (CatalogueTest, FileUrlsNeedTheirToken)
{
    auto list = parse (get ("/products/urls/3.1.8/windows/110101/").body);
    auto url = list["urls"].begin()->get<std::string>();
    // Cutting at the question mark drops the token and leaves the plain path of a file that
    // exists, so the refusal below is about the token.
    auto bare = url.substr (0, url.find ('?'));
    EXPECT_EQ (fetch (bare).status, 403);
    EXPECT_EQ (fetch (bare + "?t=00000000000000000000000000000000").status, 403);
    // A token of one file does not open another.
    auto other = bare.substr (0, bare.find_last_of ('/')) + "/1" + url.substr (url.find ('?'));
    // If the chosen file is itself number 1, the built address equals the original and its token
    // is right, so there is nothing to refuse.
    if (other != url)
    {
        EXPECT_EQ (fetch (other).status, 403);
    }
}

TEST_F (CatalogueTest, ProductDetailsCarryTheListAndTheCatalogueStamp)
{
    auto r = get ("/products/list/windows/110104.json");
    ASSERT_EQ (r.status, 200);
    auto d = parse (r.body);
    // This stamp has a space and no zone mark, unlike the ISO form of a file's MTIME.
    EXPECT_EQ (d["last_modification"], "2026-11-30 09:00:00");
    // Details come without download addresses; those are given by the /products/urls/ route.
    EXPECT_FALSE (d.contains ("urls"));
    EXPECT_EQ (d["files"].size(), svc->fileList (110104).size());
    // An unknown product and an unknown platform both give 404, not the 403 of a missing session.
    EXPECT_EQ (get ("/products/list/windows/999999.json").status, 404);
    EXPECT_EQ (get ("/products/list/mac/110104.json").status, 404);
}

TEST_F (CatalogueTest, LogoUpdateVersionHistoryAndCrashUpload)
{
    auto doc = parse (get ("/products/owned/").body);
    auto logo = fetch (svc.baseUrl() + doc["data"]["WELKO"]["main"][0]["LOGO"].get<std::string>());
    EXPECT_EQ (logo.status, 200);
    // The first eight bytes of every PNG are fixed, so they identify the format without decoding
    // the picture.
    EXPECT_EQ (logo.body.substr (0, 8), std::string ("\x89PNG\r\n\x1a\n", 8));
    auto& welko = doc["data"]["WELKO"]["main"][0];
    auto wordmark = fetch (svc.baseUrl() + welko["DORVO_LOGO"].get<std::string>());
    EXPECT_EQ (wordmark.header ("content-type"), "image/svg+xml");
    EXPECT_NE (wordmark.body.find ("#e0e0e8"), std::string::npos);
    auto screenshot = fetch (svc.baseUrl() + welko["DORVO_SCREENSHOT"].get<std::string>());
    ASSERT_EQ (screenshot.status, 200);
    // In a PNG, width and height follow the 8-byte signature, a 4-byte length and the letters
    // IHDR, so they start at byte 16. Both are big-endian: 0x0228 is 552 and 0x0114 is 276. The
    // length 8 is needed because the literal starts with zeros.
    EXPECT_EQ (screenshot.body.substr (16, 8), std::string ("\0\0\x02\x28\0\0\x01\x14", 8)) << "552 x 276";

    auto older = parse (fetch (svc.baseUrl() + "/update/3.1.7/?os=win&os-version=10.0.19045&arch=x64").body);
    EXPECT_EQ (older["version"], "3.1.8");
    ASSERT_TRUE (older.contains ("url_win"));
    // The download link appears only for a client older than the latest version, and leads to the
    // very image the service object holds.
    EXPECT_EQ (fetch (older["url_win"]).body, svc->installerImage (0));
    EXPECT_FALSE (parse (fetch (svc.baseUrl() + "/update/3.1.8/?os=win").body).contains ("url_win"));
    // The running service must use the new version in its next reply, without a restart.
    svc->setLatestAppVersion ("3.2.0");
    EXPECT_EQ (parse (fetch (svc.baseUrl() + "/update/3.1.8/").body)["version"], "3.2.0");

    RequestOptions form;
    form.postBody = "family=welko&version=2.4.1";
    auto history = fetch (svc.versionUrl() + "/version/", form);
    EXPECT_EQ (history.status, 200);
    // rfind with position 0 can match only at the start, so this means "begins with".
    EXPECT_EQ (history.body.rfind ("# Welko", 0), 0u);
    form.postBody = "family=dorvo&version=3.1.8";
    EXPECT_NE (fetch (svc.versionUrl() + "/version/", form).body.find ("3.1.8"), std::string::npos);
    form.postBody = "family=nothing&version=1";
    EXPECT_EQ (fetch (svc.versionUrl() + "/version/", form).status, 404);

    // Crash upload as a multipart form.
    CURL* curl = curl_easy_init();
    curl_mime* mime = curl_mime_init (curl);
    for (auto [name, value] : { std::pair { "product", "dorvo" }, { "platform", "win" }, { "version", "3.1.8" }, { "userID", "999999" } })
    {
        auto* part = curl_mime_addpart (mime);
        curl_mime_name (part, name);
        curl_mime_data (part, value, CURL_ZERO_TERMINATED);
    }
    auto* file = curl_mime_addpart (mime);
    curl_mime_name (file, "files");
    // The data comes from memory, so the name has to be set by hand for the part to be sent as a
    // file.
    curl_mime_filename (file, "Tazu Dorvo 3.1.8 2026-12-21.zip");
    curl_mime_type (file, "application/zip");
    // The length is found by searching for the ending zero, which works only because this sample
    // has no zero byte inside; a real archive would need its size given.
    curl_mime_data (file, "PK\x03\x04 zipped dump", CURL_ZERO_TERMINATED);
    std::string body;
    auto url = svc.baseUrl() + "/crash/";
    auto ca = TestService::caFile();
    curl_easy_setopt (curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt (curl, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt (curl, CURLOPT_MIMEPOST, mime);
    // The plus turns the lambda into a plain function pointer, which the variadic curl_easy_setopt
    // needs. Returning fewer bytes than were given would make curl abort the transfer.
    curl_easy_setopt (
        curl, CURLOPT_WRITEFUNCTION, +[] (char* d, size_t s, size_t n, void* u)
                                     { static_cast<std::string*> (u)->append (d, s * n); return s * n; });
    curl_easy_setopt (curl, CURLOPT_WRITEDATA, &body);
    ASSERT_EQ (curl_easy_perform (curl), CURLE_OK);
    // curl reads the form while it sends, so the form may be freed only after the transfer.
    curl_mime_free (mime);
    curl_easy_cleanup (curl);
    EXPECT_EQ (parse (body)["status"], "success");
    auto uploads = svc->crashUploads();
    ASSERT_EQ (uploads.size(), 1u);
    EXPECT_EQ (uploads[0].fields["userID"], "999999");
    EXPECT_EQ (uploads[0].contentType, "application/zip");
    // The bytes must come out of the multipart body unchanged, without the boundary or line ends
    // around them.
    EXPECT_EQ (uploads[0].data, "PK\x03\x04 zipped dump");
}

TEST (GeneratedCatalogue, LargeCataloguesAreMadeWithoutFiles)
{
    TazuService::Catalogue::GenerateOptions o; // 50 families, 5,000 products, 100,000 files
    auto c = TazuService::Catalogue::generate (o);
    EXPECT_EQ (c.families.size(), 50u);
    EXPECT_EQ (c.products.size(), 5000u);
    size_t files = 0, installers = 0;
    for (auto& [id, p] : c.products)
        for (auto& f : p.files)
            (f.installer ? installers : files)++;
    // Installers are counted apart, so the 100,000 are content files alone and the 50 installers
    // come on top.
    EXPECT_EQ (files, 100000u);
    EXPECT_EQ (installers, 50u);

    TazuService::TestService::Options options;
    options.catalogue = std::move (c);
    // The catalogue has been moved into the options, so c must not be read from here on; later
    // checks ask the service for its own copy.
    TestService svc (options);
    ASSERT_TRUE (svc.ok());
    const int id = svc->catalogue().families[7].products[3];
    auto list = svc->fileList (id);
    // 100,000 files over 5,000 products make 20 each.
    ASSERT_EQ (list.size(), 20u);
    auto body = svc->fileBody (id, list[5].name);
    EXPECT_EQ (body.size(), list[5].size);
    // The body is made when asked for, so its CRC must match the one listed without any stored
    // file to compare with.
    EXPECT_EQ (TazuService::crc32c (body.data(), body.size()), list[5].crc32c);
    // The same options make the same bodies.
    auto again = TazuService::Catalogue::generate (o);
    // The second catalogue is built from scratch, so equal sizes show that the result depends on
    // the options and not on earlier calls.
    EXPECT_EQ (again.products.at (id).files[5].size, list[5].size);
}

TEST (CatalogueRules, EveryContentFileLiesUnderThePlaceholderOfItsFamilysName)
{
    // The application makes a family's folder and placeholder from its name ("familyNames"):
    // a listed file under any other placeholder has no folder to go to.
    TazuService::Catalogue demo;
    std::string error;
    ASSERT_TRUE (TazuService::Catalogue::load (TestService::demoCatalogueFolder(), demo, error)) << error;
    TazuService::Catalogue::GenerateOptions small;
    // The rule is the same at any scale, and a small catalogue keeps the loop below short.
    small.families = 3;
    small.products = 12;
    small.files = 40;

    const std::pair<const char*, TazuService::Catalogue> catalogues[] = { { "demo", std::move (demo) },
                                                                          { "generated", TazuService::Catalogue::generate (small) } };
    for (const auto& [which, c] : catalogues)
    {
        size_t checked = 0;
        for (const auto& family : c.families)
        {
            std::string placeholder = "$";
            // The cast matters because tolower is undefined for negative values, which a plain
            // char can hold. The name "Welko" ends up as "$welko$/".
            for (char ch : family.name)
                placeholder += (char) std::tolower ((unsigned char) ch);
            placeholder += "$/";
            for (const int id : family.products)
                for (const auto& file : c.products.at (id).files)
                {
                    // Installers are exempt, as the rule covers content files only.
                    if (file.installer)
                        continue;
                    EXPECT_EQ (file.name.rfind (placeholder, 0), 0u) << which << ": " << file.name << " in family " << family.name;
                    ++checked;
                }
        }
        // Without this, a catalogue with no content files would pass without a single check.
        EXPECT_GT (checked, 0u) << which;
    }
}
