/*
 * Tests signing in, sessions and signing out over real HTTPS requests to a service started for the
 * test. The tests send form posts or cookies through fetch, read the JSON replies, and then
 * compare them with the state the service object reports, such as its session count and logged
 * requests. Others change that state directly, by locking an account or expiring sessions, and
 * check that a cookie that worked before is refused.
 */
#include "HttpsClient.h"
#include "testing/TestService.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

using namespace ServiceTest;
using TazuService::TestService;

namespace
{
// The false argument turns exceptions off: malformed text gives a discarded value instead of
// throwing here.
nlohmann::json parse (const std::string& s) { return nlohmann::json::parse (s, nullptr, false); }

class AccountTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // service that did not start.
    void SetUp() override { ASSERT_TRUE (svc.ok()) << svc.error(); }

    Reply login (const std::string& body, std::vector<std::string> headers = {})
    {
        RequestOptions o;
        o.postBody = body;
        o.headers = std::move (headers);
        return fetch (svc.baseUrl() + "/login/dorvo/", o);
    }

    // GoogleTest builds a new fixture for each test, so each starts with its own service. The
    // exact session and request counts below rely on that.
    TestService svc;
};
} // namespace

TEST_F (AccountTest, SignInSetsSessionCookieAndSendsUserRecord)
{
    // Name and password are escaped because characters such as & or + would otherwise change the
    // meaning of the form body.
    auto r = login ("os=win&os-version=10.0.19045&arch=x64&username=" + urlEncode (svc.username())
                    + "&password=" + urlEncode (svc.password()));
    ASSERT_EQ (r.code, CURLE_OK) << r.error;
    EXPECT_EQ (r.status, 200);
    auto setCookie = r.header ("set-cookie");
    EXPECT_NE (setCookie.find ("tazu_session="), std::string::npos);
    EXPECT_NE (setCookie.find ("expires="), std::string::npos) << "the session must be a persistent cookie";

    auto j = parse (r.body);
    EXPECT_EQ (j["status"], "success");
    EXPECT_EQ (j["credentials_dorvo_json"]["username"], svc.username());
    EXPECT_FALSE (j["credentials_dorvo_json"].contains ("password"));
    ASSERT_TRUE (j.contains ("avatar_png"));
    EXPECT_EQ (svc->sessionCount(), 1u);

    // The form fields reached the service decoded.
    auto logged = svc->requestsTo ("/login/");
    // Exactly one entry also shows that the sign-in took a single request to this route.
    ASSERT_EQ (logged.size(), 1u);
    EXPECT_EQ (logged[0].method, "POST");
    EXPECT_EQ (logged[0].param ("username"), svc.username());
    EXPECT_EQ (logged[0].param ("arch"), "x64");
}

TEST_F (AccountTest, AvatarIsLeftOutWhenTheDigestMatches)
{
    auto creds = "&username=" + urlEncode (svc.username()) + "&password=" + urlEncode (svc.password());
    auto first = parse (login ("os=win" + creds).body);
    ASSERT_TRUE (first.contains ("avatar_png"));
    // MD5 of the decoded picture, as the client sends it.
    std::string b64 = first["avatar_png"];
    std::string bytes;
    {
        std::string out (b64.size(), '\0');
        // EVP_DecodeBlock turns every 4 characters into 3 bytes and counts padding as zero bytes.
        // For "TWE=" it returns 3, though only the 2 bytes of "Ma" are data.
        int n = EVP_DecodeBlock (reinterpret_cast<unsigned char*> (out.data()),
                                 reinterpret_cast<const unsigned char*> (b64.data()),
                                 (int) b64.size());
        // Each = at the end stands for one byte too many in n, so both shrink together; "TWE="
        // ends with n at 2.
        while (! b64.empty() && b64.back() == '=')
            b64.pop_back(), --n;
        bytes = out.substr (0, (size_t) n);
    }
    // Byte 0 of a PNG is not a letter, so the readable name starts at byte 1. This confirms the
    // decoding before the digest is taken.
    ASSERT_EQ (bytes.substr (1, 3), "PNG");
    unsigned char md[16];
    unsigned int len = 0;
    EVP_Digest (bytes.data(), bytes.size(), md, &len, EVP_md5(), nullptr);
    // Sixteen bytes make 32 hex digits, and the last place holds the terminating zero. Each
    // snprintf writes two digits and a zero that the next round overwrites.
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf (hex + 2 * i, 3, "%02x", md[i]);
    auto second = parse (login ("os=win" + creds + "&avatar=" + hex).body);
    EXPECT_EQ (second["status"], "success");
    EXPECT_FALSE (second.contains ("avatar_png"));
}

TEST_F (AccountTest, FailedSignInsGiveTheServiceErrorReplies)
{
    struct Case
    {
        const char* what;
        std::string username, password, message;
    };
    // Each case has its own message, so a refusal for the wrong reason fails the test too.
    const std::vector<Case> cases {
        { "wrong password", svc.username(), "not-the-password", "The password is not correct." },
        { "unknown user", "nobody@dorvo.example", "x", "There is no account for this e-mail address." },
        { "locked account", "locked@dorvo.example", "dorvo-locked", "This account is locked. Please contact Tazu support." },
        { "no password", svc.username(), "", "Please enter your password." },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::string body = "os=win&username=" + urlEncode (c.username);
        // With an empty password the field is left out altogether, so this case tests a missing
        // field, not a blank one.
        if (! c.password.empty())
            body += "&password=" + urlEncode (c.password);
        auto r = login (body);
        ASSERT_EQ (r.code, CURLE_OK) << r.error;
        EXPECT_EQ (r.status, 200) << "errors are JSON replies the client reads";
        auto j = parse (r.body);
        EXPECT_EQ (j["status"], "error");
        EXPECT_EQ (j["message"], c.message);
        EXPECT_TRUE (sessionCookie (r).empty());
    }
    // Checked after the loop, so it covers all the refused attempts together.
    EXPECT_EQ (svc->sessionCount(), 0u);
}

TEST_F (AccountTest, AuthenticatedRoutesRefuseRequestsWithoutTheCookie)
{
    const auto cookie = signIn (svc.baseUrl(), svc.username(), svc.password());
    ASSERT_FALSE (cookie.empty());
    // The same three routes are tried without a cookie, with an invented one and with a real one.
    // The final 200 proves that the earlier 403 replies came from the missing session and not from
    // a bad path.
    const std::vector<std::string> routes { "/products/owned/?includeExpired=1", "/products/list/windows/110001.json", "/products/urls/3.1.8/windows/110001/" };
    for (auto& route : routes)
    {
        SCOPED_TRACE (route);
        auto none = fetch (svc.baseUrl() + route);
        EXPECT_EQ (none.status, 403);
        EXPECT_EQ (parse (none.body)["status"], "error");
        RequestOptions forged;
        // The cookie has the right name but a value the service never issued, so its presence
        // alone must not be enough.
        forged.headers = { "Cookie: tazu_session=0123456789abcdef" };
        EXPECT_EQ (fetch (svc.baseUrl() + route, forged).status, 403);
        RequestOptions ok;
        ok.headers = { cookie };
        EXPECT_EQ (fetch (svc.baseUrl() + route, ok).status, 200);
    }

    // Locking the account ends its sessions' access.
    svc->setUserLocked (svc.username(), true);
    RequestOptions ok;
    ok.headers = { cookie };
    // The cookie is the one that just gave 200. A 403 now means that the account's state counts on
    // each request, not only at sign-in.
    EXPECT_EQ (fetch (svc.baseUrl() + routes[0], ok).status, 403);
    // The sign-in route still tells the locked user why, instead of reporting an expired session.
    EXPECT_EQ (parse (fetch (svc.baseUrl() + "/login/dorvo/", ok).body)["message"],
               "This account is locked. Please contact Tazu support.");
}

TEST_F (AccountTest, StoredSessionSignsInUntilSignOut)
{
    const auto cookie = signIn (svc.baseUrl(), svc.username(), svc.password());
    ASSERT_FALSE (cookie.empty());

    // A sign-in without name and password is a GET with the cookie.
    RequestOptions withCookie;
    withCookie.headers = { cookie };
    auto stored = fetch (svc.baseUrl() + "/login/dorvo/", withCookie);
    EXPECT_EQ (parse (stored.body)["status"], "success");
    EXPECT_EQ (parse (stored.body)["credentials_dorvo_json"]["username"], svc.username());

    auto noCookie = parse (fetch (svc.baseUrl() + "/login/dorvo/").body);
    EXPECT_EQ (noCookie["status"], "error");
    EXPECT_EQ (noCookie["message"], "Your session has expired. Please sign in again.");

    auto out = fetch (svc.baseUrl() + "/logout/", withCookie);
    EXPECT_EQ (parse (out.body)["status"], "success");
    EXPECT_NE (out.header ("set-cookie").find ("tazu_session=deleted"), std::string::npos);
    // The client sends the old cookie again on purpose. The service must have ended the session
    // itself, since asking the client to delete its cookie would not stop this request.
    EXPECT_EQ (parse (fetch (svc.baseUrl() + "/login/dorvo/", withCookie).body)["status"], "error");
    EXPECT_EQ (fetch (svc.baseUrl() + "/products/owned/", withCookie).status, 403);
}

TEST_F (AccountTest, PreparedSessionsWorkLikeSignedInOnes)
{
    // An unknown account gives an empty string, not a session.
    EXPECT_TRUE (svc->createSession ("nobody@dorvo.example").empty());
    RequestOptions o;
    // The returned text goes straight after "Cookie: ", so it must already be a full name=value
    // pair.
    o.headers = { "Cookie: " + svc->createSession (svc.username()) };
    EXPECT_EQ (fetch (svc.baseUrl() + "/products/owned/", o).status, 200);
    EXPECT_EQ (parse (fetch (svc.baseUrl() + "/login/dorvo/", o).body)["status"], "success");
    svc->expireSessions();
    EXPECT_EQ (fetch (svc.baseUrl() + "/products/owned/", o).status, 403);
}

TEST_F (AccountTest, EnvironmentPointsTestBuildsAtTheService)
{
    EXPECT_EQ (std::string (getenv ("TAZU_SERVICE_URL")), svc.baseUrl());
    EXPECT_EQ (std::string (getenv ("TAZU_VERSION_URL")), "https://127.0.0.1:" + std::to_string (svc.port()));
    EXPECT_EQ (std::string (getenv ("TAZU_CA_FILE")), TestService::caFile());
    // Both addresses verify against the test CA.
    EXPECT_EQ (fetch (svc.versionUrl() + "/update/3.1.8/").status, 200);
    EXPECT_EQ (fetch (svc.baseUrl() + "/update/3.1.8/").status, 200);
}

TEST (AccountTestNoFixture, WrongCaIsRefused)
{
    TestService svc;
    ASSERT_TRUE (svc.ok());
    RequestOptions o;
    // The system's certificate bundle takes the place of the test CA, so the TLS handshake fails
    // before there is an HTTP status. That is why the check reads the curl code.
    o.caFile = "/etc/ssl/certs/ca-certificates.crt";
    auto r = fetch (svc.baseUrl() + "/update/3.1.8/", o);
    EXPECT_NE (r.code, CURLE_OK) << "the service's certificate must only verify against the test CA";
}
