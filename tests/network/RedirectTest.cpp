// Redirects played by the content service: every transfer follows them to https only, a
// refused one fails with an ERR line naming the address (never its query), a sign-in is
// never posted again to another scheme, host or port, and the session cookie stays on the
// service's host.

#include "NetworkTestSupport.h"

#include <AsyncDownload.h>
#include <MultiplexedCurl.h>
#include <ServerLogin.h>
#include <UrlStreams.h>

#include <testing/TestService.h>

#include <gtest/gtest.h>

#include <optional>

using namespace TazuTest;
using Tazu::DownloadManager;

namespace
{
constexpr int productWithFiles = 110101;
const juce::String osFields = "os=win&os-version=10.0.19045&arch=x64";

// Adds a plain-HTTP listener to the usual options, so that the tests can see whether anything was
// asked for without TLS. RedirectTest passes false for its second service, so just the first one
// has the environment option on.
TazuService::TestService::Options withPlainHttp (bool setEnvironment = true)
{
    auto options = ipv4Only();
    options.config.plainHttp = true;
    options.setEnvironment = setEnvironment;
    return options;
}

// Everything after the last colon: "localhost:8443" gives "8443". The URL must carry a port and no
// path; without a colon at all, rfind gives npos, the sum wraps to 0 and the whole text comes
// back.
std::string portOf (const std::string& url)
{
    return url.substr (url.rfind (':') + 1);
}

// Two services stand for two origins, and the login is bound to the https address of the first.
// Typically a test plants a Fault that answers one path with a redirect, sends a request, and then
// reads the request logs of the services to learn where it really arrived. The logs show more than
// the client's result does: a request that was sent and then rejected would fail as well.
class RedirectTest : public ::testing::Test
{
protected:
    TazuService::TestService service { withPlainHttp() };
    TazuService::TestService other { withPlainHttp (false) }; // another origin: another port
    TempFolder data;
    std::unique_ptr<Tazu::ServerLogin> login;

    void SetUp() override
    {
        ASSERT_TRUE (service.ok()) << service.error();
        ASSERT_TRUE (other.ok()) << other.error();
        ASSERT_FALSE (service->plainBaseUrl().empty());
        login = std::make_unique<Tazu::ServerLogin> (data.get(), "dorvo", juce::String (service.baseUrl()));
    }

    // Turns a call with a callback into one that waits. A negative return from start means that
    // there is nothing to wait for, so it gives up at once; otherwise messages are pumped for up
    // to 20 seconds. A refusal to start and a timeout both come back as an empty optional, whereas
    // a failed request gives a result with ok false.
    std::optional<DownloadManager::DownloadResult> wait (std::function<int (Tazu::ServerLogin::Callback)> start)
    {
        std::optional<DownloadManager::DownloadResult> result;
        if (start ([&] (DownloadManager::DownloadResult r)
                   { result = r; })
            < 0)
            return {};
        pumpUntil ([&]
                   { return result.has_value(); },
                   20000);
        return result;
    }

    std::optional<DownloadManager::DownloadResult> signIn()
    {
        return wait ([&] (auto cb)
                     { return login->loginWithCredentials (service.username(), service.password(), osFields, cb); });
    }

    std::optional<DownloadManager::DownloadResult> get (const std::string& path)
    {
        return wait ([&] (auto cb)
                     { return login->serverGet (juce::String (service.baseUrl() + path), cb); });
    }

    /** Requests the service (on any of its listeners) took with the given Host header. */
    static std::vector<TazuService::LoggedRequest> requestsFor (TazuService::TestService& svc, const std::string& host, const std::string& prefix = "/")
    {
        // One service answers under several names and ports and keeps one log, so the Host header
        // is what tells the listeners apart. The comparison is exact, port included; a request
        // without the header is left out.
        std::vector<TazuService::LoggedRequest> found;
        for (auto& r : svc->requestsTo (prefix))
        {
            auto h = r.headers.find ("host");
            if (h != r.headers.end() && h->second == host)
                found.push_back (r);
        }
        return found;
    }

    std::string plainHost() { return "localhost:" + portOf (service->plainBaseUrl()); }

    /** The file URLs of the product as its file list gives them (with their tokens). */
    std::vector<std::string> fileUrls()
    {
        // The tests sign in before calling this. A failed request or a reply without "urls" gives
        // an empty list, which the callers assert on before they use front() or the size.
        auto r = get ("/products/urls/3.1.8/windows/" + std::to_string (productWithFiles) + "/");
        std::vector<std::string> urls;
        if (! r.has_value() || ! r->ok)
            return urls;
        const auto list = juce::JSON::parse (r->data.toString()).getProperty ("urls", {});
        if (auto* object = list.getDynamicObject())
            for (auto& member : object->getProperties())
                urls.push_back (member.value.toString().toStdString());
        return urls;
    }
};
} // namespace

TEST_F (RedirectTest, FileDownloadsFollowRedirectsOnlyToHttps)
{
    ASSERT_TRUE (signIn().has_value());
    const auto urls = fileUrls();
    ASSERT_GE (urls.size(), 2u);

    struct Case
    {
        const char* what;
        std::string redirectTo;
        bool ok;
    };
    const auto plainWithUser = "http://dana:secret@" + service->plainBaseUrl().substr (std::string ("http://").size());
    // The trailing "*" stands for the path and query of the request, so the target names the same
    // file with its token.
    const Case cases[] = {
        { "to plain HTTP with the same path and token", service->plainBaseUrl() + "*", false },
        { "to plain HTTP with a user and password", plainWithUser + "*", false },
        { "to https on another host name of the same service", service.versionUrl() + "*", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TazuService::Fault redirect;
        redirect.path = "/files/" + std::to_string (productWithFiles) + "/*";
        redirect.redirectTo = c.redirectTo;
        // With five files the fault is used up by the five first requests. In the last case the
        // redirected ones come back to the same service and path, and would be redirected again
        // without this limit.
        redirect.times = (int) urls.size(); // the redirected requests themselves pass
        const auto id = service->addFault (redirect);
        service->clearRequests();
        LogWatch log;

        Tazu::MultiplexedCurl multi (4);
        multi.maxAttempts = 3;
        int finished = 0, succeeded = 0, attempts = 0;
        juce::String error;
        for (const auto& url : urls)
            multi.addTransfer (rawUrl (url), [&] (Tazu::MultiplexedCurl::Transfer& t)
                               {
                if (! t.finished)
                    return;
                ++finished;
                succeeded += t.ok ? 1 : 0;
                attempts += t.attempts;
                error = t.errorText; });
        multi.run();
        service->removeFault (id);

        EXPECT_EQ (finished, (int) urls.size());
        if (c.ok)
        {
            EXPECT_EQ (succeeded, (int) urls.size());
            continue;
        }
        EXPECT_EQ (succeeded, 0);
        EXPECT_EQ (attempts, (int) urls.size()) << "a refused redirect is not tried again";
        EXPECT_TRUE (requestsFor (service, plainHost()).empty()) << "nothing was fetched in clear";
        EXPECT_TRUE (error.contains ("Redirect refused")) << error;
        // The same expected text serves the case with a user and password, so that part has to be
        // gone from the address in the log.
        const auto refused = service->plainBaseUrl() + "/files/" + std::to_string (productWithFiles) + "/";
        EXPECT_EQ (log.countContaining ("Redirect refused (not https): " + juce::String (refused), Tazu::ERR), (int) urls.size()) << log.allText();
        EXPECT_FALSE (log.contains ("?t=")) << "no token in the log";
        EXPECT_FALSE (log.contains ("secret")) << "no password in the log";
    }
}

TEST_F (RedirectTest, AnAddressNamingPlainHttpIsRefusedByEveryTransferBeforeAnyRequest)
{
    // The same file, and a product list, named by plain-HTTP addresses of the same service:
    // no transfer of the program asks for them, each fails naming the address without its
    // query, and a file is neither tried again nor counted against its host.
    ASSERT_TRUE (signIn().has_value());
    const auto urls = fileUrls();
    ASSERT_FALSE (urls.empty());
    const auto https = std::string ("https://");
    // rfind from position 0 can only match at the start, which makes this a prefix test. The
    // search for the next slash then begins behind the scheme, so filePath starts at the path and
    // keeps the query, as in "/files/1/a?t=x".
    ASSERT_EQ (urls.front().rfind (https, 0), 0u) << urls.front();
    const auto filePath = urls.front().substr (urls.front().find ('/', https.size()));
    ASSERT_NE (filePath.find ("?t="), std::string::npos) << "the file's token";

    // The ways into the network that have to refuse the address on their own. They report failure
    // differently, so the switch brings each to the common ok and, where there is a text, to
    // error.
    enum class Way
    {
        downloads,
        productList,
        wholeText,
        logo
    };
    const struct
    {
        const char* what;
        Way way;
        std::string path;
    } cases[] = {
        { "a file of the download transfers", Way::downloads, filePath },
        { "a product list of the session", Way::productList, "/products/owned/?includeExpired=1" },
        { "a whole reply read as text", Way::wholeText, "/products/owned/?includeExpired=1" },
        { "a picture fetched on its own thread", Way::logo, filePath },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto address = service->plainBaseUrl() + c.path;
        const auto withoutQuery = juce::String (address).upToFirstOccurrenceOf ("?", false, false);
        const auto query = juce::String (address).fromFirstOccurrenceOf ("?", false, false);
        service->clearRequests();
        LogWatch log;

        bool ok = true;
        juce::String error;
        switch (c.way)
        {
            case Way::downloads:
            {
                Tazu::MultiplexedCurl multi (2);
                multi.maxAttempts = 3;
                // The strictest setting: one refusal counted as a failed connection would be
                // enough to give up the host.
                multi.maxHostConnectFailures = 1;
                // The values -1 and true are not the expected ones, so both results must come from
                // the final call.
                int finished = 0, attempts = -1;
                bool gaveUp = true;
                multi.addTransfer (rawUrl (address), [&] (Tazu::MultiplexedCurl::Transfer& t)
                                   {
                    if (! t.finished)
                        return;
                    ++finished;
                    ok = t.ok;
                    attempts = t.attempts;
                    gaveUp = t.hostGaveUp;
                    error = t.errorText; });
                multi.run();
                EXPECT_EQ (finished, 1);
                EXPECT_EQ (attempts, 0) << "never tried";
                EXPECT_FALSE (gaveUp) << "no connection failed";
                EXPECT_FALSE (log.contains ("gave no reply"));
                break;
            }
            case Way::productList:
            {
                const auto r = wait ([&] (auto cb)
                                     { return login->serverGet (juce::String (address), cb); });
                ASSERT_TRUE (r.has_value());
                ok = r->ok;
                error = login->errorMessage;
                break;
            }
            case Way::wholeText:
                // This call returns just the text, so an empty string is the sign of failure, and
                // the reason is looked for in the log.
                ok = Tazu::readEntireTextStream (rawUrl (address), false).isNotEmpty();
                break;
            case Way::logo:
            {
                std::optional<bool> done;
                Tazu::AsyncDownload download (
                    rawUrl (address), [&] (Tazu::AsyncDownload*, juce::MemoryBlock, bool success)
                    { done = success; },
                    5000);
                ASSERT_TRUE (pumpUntil ([&]
                                        { return done.has_value(); },
                                        20000));
                ok = *done;
                break;
            }
        }

        EXPECT_FALSE (ok);
        EXPECT_TRUE (requestsFor (service, plainHost()).empty()) << "nothing was asked in clear";
        const auto refusal = "Address refused (not https): " + withoutQuery;
        EXPECT_TRUE (log.contains (refusal, Tazu::ERR)) << log.allText();
        if (c.way == Way::downloads)
        {
            EXPECT_EQ (log.countContaining (refusal, Tazu::ERR), 1) << "one line, not one per attempt\n"
                                                                    << log.allText();
        }
        EXPECT_FALSE (log.contains (query)) << "no query in the log";
        // The other two ways hand back no error text to check.
        if (c.way == Way::downloads || c.way == Way::productList)
        {
            EXPECT_TRUE (error.contains (withoutQuery)) << error;
            EXPECT_FALSE (error.contains (query)) << error;
        }
    }
}

TEST_F (RedirectTest, AProductListRedirectedToPlainHttpFailsNamingTheAddress)
{
    ASSERT_TRUE (signIn().has_value());
    // Checked beforehand so that a message left by the sign-in cannot be taken for the redirect's.
    ASSERT_TRUE (login->errorMessage.empty()) << login->errorMessage;

    for (const int status : { 301, 302, 307 })
    {
        SCOPED_TRACE (status);
        TazuService::Fault redirect;
        redirect.path = "/products/owned/";
        redirect.status = status;
        redirect.redirectTo = service->plainBaseUrl() + "*";
        redirect.times = 1;
        const auto id = service->addFault (redirect);
        service->clearRequests();
        LogWatch log;

        const auto r = get ("/products/owned/?includeExpired=1");
        service->removeFault (id);

        ASSERT_TRUE (r.has_value());
        EXPECT_FALSE (r->ok);
        EXPECT_TRUE (requestsFor (service, plainHost()).empty()) << "nothing was asked in clear";
        const auto refused = juce::String (service->plainBaseUrl()) + "/products/owned/";
        EXPECT_TRUE (log.contains ("Redirect refused (not https): " + refused, Tazu::ERR)) << log.allText();
        EXPECT_TRUE (juce::String (login->errorMessage).contains (refused)) << login->errorMessage;
        EXPECT_FALSE (log.contains ("includeExpired")) << "no query in the log";
    }
}

TEST_F (RedirectTest, TheSignInIsNeverPostedAgainToAnotherSchemeHostOrPort)
{
    struct Case
    {
        const char* what;
        std::string target; // the other origin's base
        // The service whose log is searched. For the first two targets it is the one that sent the
        // redirect, reached under another scheme or name.
        TazuService::TestService* receiver;
        std::string host; // its Host header
    };
    const Case cases[] = {
        { "plain HTTP", service->plainBaseUrl(), &service, plainHost() },
        { "another host name", service.versionUrl(), &service, "127.0.0.1:" + std::to_string (service.port()) },
        { "another port", other.baseUrl(), &other, "localhost:" + std::to_string (other.port()) },
    };
    // 307 and 308 tell a client to repeat the request with the same method and body, so following
    // them would send the user name and password on. After 301 or 302 clients commonly switch to
    // GET, which would not show this.
    for (const int status : { 307, 308 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.what) + " " + std::to_string (status));
            TazuService::Fault redirect;
            redirect.path = "/login/dorvo/";
            redirect.status = status;
            redirect.redirectTo = c.target + "*";
            redirect.times = 1;
            const auto id = service->addFault (redirect);
            service->clearRequests();
            other->clearRequests();

            const auto r = signIn();
            service->removeFault (id);

            ASSERT_TRUE (r.has_value());
            EXPECT_FALSE (r->ok);
            EXPECT_TRUE (requestsFor (*c.receiver, c.host).empty()) << "the form went to the other address";
            EXPECT_TRUE (juce::String (login->errorMessage).contains ("Redirect refused")) << login->errorMessage;
            EXPECT_TRUE (juce::String (login->errorMessage).contains (juce::String (c.target) + "/login/dorvo/")) << login->errorMessage;
            // No case before this one signed in successfully, so a name here could only come from
            // the redirected reply.
            EXPECT_TRUE (login->username.empty());
        }

    // A redirect to the same origin is still followed, the form with it.
    TazuService::Fault same;
    same.path = "/login/dorvo/";
    same.status = 307;
    // The target has the same path as the fault, so the fault may act only once: the first request
    // is redirected and the second reaches the real sign-in.
    same.redirectTo = service.baseUrl() + "/login/dorvo/?again=1";
    same.times = 1;
    service->addFault (same);
    const auto r = signIn();
    ASSERT_TRUE (r.has_value());
    EXPECT_TRUE (r->ok && login->errorMessage.empty()) << login->errorMessage;
    EXPECT_EQ (juce::String (login->username), juce::String (service.username()));
}

TEST_F (RedirectTest, TheSessionCookieStaysOnTheServicesHost)
{
    ASSERT_TRUE (signIn().has_value());
    // Without a cookie to begin with, its absence at the other host would prove nothing.
    ASSERT_TRUE (login->getCookieHeader().contains ("tazu_session")) << login->getCookieHeader();

    struct Case
    {
        const char* what;
        std::string target;
        TazuService::TestService* receiver;
        std::string host;
    };
    // The first target is the same service under another host name, so a session cookie sent along
    // would belong to a session it knows. The second keeps the host name and changes the port,
    // which the cookie standard does not treat as a boundary, so that case needs its own check.
    const Case cases[] = {
        { "another host name", service.versionUrl(), &service, "127.0.0.1:" + std::to_string (service.port()) },
        { "another port", other.baseUrl(), &other, "localhost:" + std::to_string (other.port()) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TazuService::Fault redirect;
        redirect.path = "/products/owned/";
        redirect.redirectTo = c.target + "*";
        redirect.times = 1;
        service->addFault (redirect);
        service->clearRequests();
        other->clearRequests();

        get ("/products/owned/?includeExpired=1");

        const auto arrived = requestsFor (*c.receiver, c.host, "/products/owned/");
        ASSERT_EQ (arrived.size(), 1u) << "the redirect was followed";
        // The message with at() is built only when the check fails, and then the header is there,
        // so at() does not throw.
        EXPECT_EQ (arrived[0].headers.count ("cookie"), 0u) << arrived[0].headers.at ("cookie");
        EXPECT_EQ (arrived[0].status, 403); // so the other host saw no session
    }
}

TEST_F (RedirectTest, ARefusedRedirectToMalformedBytesIsNamedInCheckedText)
{
    // libcurl keeps the bytes of a Location's host as they came; read as UTF-8 without a
    // check, "\xc0\x80" counted as the end of the text and the copy ran past its buffer.
    ASSERT_TRUE (signIn().has_value());
    const auto urls = fileUrls();
    ASSERT_FALSE (urls.empty());

    TazuService::Fault redirect;
    redirect.path = "/files/" + std::to_string (productWithFiles) + "/*";
    // Each escape ends before a backslash or a character that is no hex digit, so the literal
    // holds the bytes c0, 80 and f0. None of them forms valid UTF-8 here: c0 is never allowed, 80
    // can only continue a sequence, and f0 lacks its three followers.
    redirect.redirectTo = "http://a\xc0\x80z\xf0.invalid/x";
    redirect.times = 1;
    const auto id = service->addFault (redirect);
    LogWatch log;

    Tazu::MultiplexedCurl multi (1);
    bool finished = false, ok = true;
    juce::String error;
    multi.addTransfer (rawUrl (urls.front()), [&] (Tazu::MultiplexedCurl::Transfer& t)
                       {
        if (! t.finished)
            return;
        finished = true;
        ok = t.ok;
        error = t.errorText; });
    multi.run();
    service->removeFault (id);

    ASSERT_TRUE (finished);
    EXPECT_FALSE (ok);
    const auto fffd = juce::String::charToString ((juce::juce_wchar) 0xfffd);
    // One replacement character for each bad byte: two between "a" and "z", one after "z". The
    // valid characters around them stay as they are.
    const auto named = "Redirect refused (not https): http://a" + fffd + fffd + "z" + fffd + ".invalid/x";
    EXPECT_EQ (error, named);
    EXPECT_TRUE (log.contains (named, Tazu::ERR)) << log.allText();
}
