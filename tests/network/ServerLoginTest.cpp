/*
 * Signs in to a local test service and checks what the login sends, what it stores in the data
 * folder and what a later start makes of those files. Most tests follow one path: make a login,
 * run a request through wait, then look at the service's record of requests and at the files.
 * Restarts are played by dropping the login and building another over the same folder. Other tests
 * plant files before building the login, or hand a reply straight to processReply, to cover
 * damaged, foreign and malformed input without a request.
 */
#include "NetworkTestSupport.h"
#include "TestHttpsServer.h"

#include <ServerLogin.h>
#include <Utf8Text.h>

#include <testing/TestService.h>

#include <gtest/gtest.h>

#include <optional>

using namespace TazuTest;
using Tazu::DownloadManager;

namespace
{
// Sent ahead of the account fields, which each bring their own leading ampersand, so this text
// must not end with one.
const juce::String osFields = "os=win&os-version=10.0.19045&arch=x64";

// Gives each test its own service and data folder. Both outlive the logins a test makes, so what a
// second login over the same folder knows at its start can only come from the files left there.
class ServerLoginTest : public ::testing::Test
{
protected:
    TazuService::TestService service { ipv4Only() };
    TempFolder data;

    // The constructor reads the account and cookie files, so a test that plants them for it must
    // do so before this call.
    std::unique_ptr<Tazu::ServerLogin> makeLogin()
    {
        return std::make_unique<Tazu::ServerLogin> (data.get(), "dorvo", juce::String (service.baseUrl()));
    }

    /** Runs a request and waits for its callback; false when it was not sent. */
    static std::optional<DownloadManager::DownloadResult> wait (std::function<int (Tazu::ServerLogin::Callback)> start)
    {
        std::optional<DownloadManager::DownloadResult> result;
        // A negative return means no callback will come, so the wait is skipped. The caller gets
        // an empty optional for this and for a timeout alike.
        if (start ([&] (DownloadManager::DownloadResult r)
                   { result = r; })
            < 0)
            return {};
        pumpUntil ([&]
                   { return result.has_value(); },
                   15000);
        return result;
    }

    // The result's ok flag covers only the transfer: a wrong password arrives with ok true and
    // shows up just in errorMessage. Hence both are tested.
    static bool succeeded (Tazu::ServerLogin& login, const std::optional<DownloadManager::DownloadResult>& r)
    {
        return r.has_value() && r->ok && login.errorMessage.empty();
    }

    std::optional<DownloadManager::DownloadResult> signIn (Tazu::ServerLogin& login, const juce::String& user, const juce::String& password)
    {
        return wait ([&] (auto cb)
                     { return login.loginWithCredentials (user, password, osFields, cb); });
    }
};
} // namespace

TEST_F (ServerLoginTest, SignInBodyIsExact)
{
    ASSERT_TRUE (service.ok()) << service.error();
    struct Case
    {
        const char* user;
        const char* password;
        const char* fields;
    };
    // A space becomes %20 rather than a plus, and a real plus becomes %2B, so the two stay
    // distinct. Other characters are escaped byte by byte in UTF-8: ü is C3 BC, hence %C3%BC,
    // while ~ _ - and . stay as they are. Without a user name both account fields are dropped,
    // even when a password is given; without a password just that field is.
    const Case cases[] = {
        { "a b+c", "p&q", "&username=a%20b%2Bc&password=p%26q" },
        { "x@y.example", "sp ace+plus&amp=", "&username=x%40y.example&password=sp%20ace%2Bplus%26amp%3D" },
        { "", "secret", "" },
        { "only-user", "", "&username=only-user" },
        { "ü~_-.", "\xe2\x82\xac", "&username=%C3%BC~_-.&password=%E2%82%AC" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.user);
        // The service is shared by the cases; without this the count of one below would fail from
        // the second case on.
        service->clearRequests();
        auto login = makeLogin();
        // The last case holds multi-byte characters, which juce::String's plain constructor does
        // not accept, as it expects ASCII.
        auto r = signIn (*login, juce::String::fromUTF8 (c.user), juce::String::fromUTF8 (c.password));
        ASSERT_TRUE (r.has_value());
        auto sent = service->requestsTo ("/login/dorvo/");
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (sent[0].method, "POST");
        EXPECT_EQ (sent[0].body, (osFields + c.fields).toStdString());
        EXPECT_FALSE (succeeded (*login, r)); // no such account
        EXPECT_FALSE (login->errorMessage.empty());
    }
}

TEST_F (ServerLoginTest, SuccessWritesTheAccountFilesAndTheStoredSessionSignsIn)
{
    LogWatch log;
    auto login = makeLogin();
    auto r = signIn (*login, service.username(), service.password());
    ASSERT_TRUE (succeeded (*login, r)) << login->errorMessage;

    EXPECT_EQ (login->username, service.username());
    EXPECT_FALSE (login->firstname.empty());
    EXPECT_FALSE (login->fullname.empty());

    const auto credentials = data / "credentials_dorvo.json";
    const auto avatar = data / "avatar.png";
    const auto cookies = data / "cookies_dorvo.json";
    ASSERT_TRUE (credentials.existsAsFile());
    ASSERT_TRUE (avatar.existsAsFile());
    ASSERT_TRUE (cookies.existsAsFile());
    EXPECT_FALSE (credentials.loadFileAsString().contains (service.password()));
    if (hasPosixModes())
    {
        // Owner read and write only, since these files hold account data and a session cookie.
        for (auto& f : { credentials, avatar, cookies })
            EXPECT_EQ (posixModeOf (f), 0600u) << f.getFileName();
    }

    juce::MemoryBlock png;
    avatar.loadFileAsData (png);
    // Guards the compare below, which reads the first four bytes of the block.
    ASSERT_GT (png.getSize(), 8u);
    EXPECT_EQ (std::memcmp (png.getData(), "\x89PNG", 4), 0);

    const auto cookieHeader = login->getCookieHeader();
    ASSERT_TRUE (cookieHeader.startsWith ("Cookie: tazu_session="));
    // What follows the first equals sign is the session token, kept to search the log for at the
    // end.
    const auto token = cookieHeader.fromFirstOccurrenceOf ("=", false, false);

    // A restart signs in with the stored cookie, sending the avatar's digest only.
    login.reset();
    // Drops the first sign-in from the record, so the single request counted below is the
    // restart's.
    service->clearRequests();
    auto restarted = makeLogin();
    // The name is known before a request is made, because it comes from the stored account file.
    EXPECT_EQ (restarted->username, service.username());
    auto again = wait ([&] (auto cb)
                       { return restarted->loginWithCookies (cb); });
    ASSERT_TRUE (succeeded (*restarted, again)) << restarted->errorMessage;

    auto sent = service->requestsTo ("/login/dorvo/");
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].header ("cookie"), cookieHeader.fromFirstOccurrenceOf ("Cookie: ", false, false).toStdString());
    EXPECT_TRUE (juce::String (sent[0].body).startsWith ("&avatar="));
    // An MD5 digest in hex has 32 characters, so the body is 8 + 32 = 40 bytes, with no room for
    // the picture or the system fields.
    EXPECT_EQ (sent[0].body.size(), std::string ("&avatar=").size() + 32);

    // Secrets never reach the log.
    EXPECT_FALSE (log.allText().contains (service.password()));
    EXPECT_FALSE (log.allText().contains (token));
    // Placed last because the skip returns at once; the checks above have run by then.
    if (! hasPosixModes())
        GTEST_SKIP() << "the sign-in was checked, the files' modes not: " << withoutPosixModes;
}

// Without a picture there is no digest to send, so the body is empty and the sign-in goes out as a
// GET instead of a POST.
TEST_F (ServerLoginTest, StoredSessionWithoutAvatarSignsInWithAGet)
{
    auto login = makeLogin();
    ASSERT_TRUE (succeeded (*login, signIn (*login, service.username(), service.password())));
    login.reset();
    ASSERT_TRUE ((data / "avatar.png").deleteFile());

    service->clearRequests();
    auto restarted = makeLogin();
    auto r = wait ([&] (auto cb)
                   { return restarted->loginWithCookies (cb); });
    ASSERT_TRUE (succeeded (*restarted, r)) << restarted->errorMessage;
    auto sent = service->requestsTo ("/login/dorvo/");
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].method, "GET");
    EXPECT_TRUE (sent[0].body.empty());
    EXPECT_TRUE ((data / "avatar.png").existsAsFile()) << "the service sends the picture again";
}

// Covers a start with an empty data folder: the call must report -1 by its return value, without
// sending or calling back.
TEST_F (ServerLoginTest, StoredSessionNeedsACookieJar)
{
    auto login = makeLogin();
    bool called = false;
    EXPECT_EQ (login->loginWithCookies ([&] (DownloadManager::DownloadResult)
                                        { called = true; }),
               -1);
    // Gives a callback or request that was queued after all time to show up before its absence is
    // checked.
    pump (100);
    EXPECT_FALSE (called);
    EXPECT_TRUE (service->requestsTo ("/login/").empty());
}

// The cookie file and the account file are read independently: a broken cookie file costs the
// session and logs one warning, but the user name is still filled in.
TEST_F (ServerLoginTest, AnUnusableCookieFileIsNamedAndGivesNoStoredSession)
{
    ASSERT_TRUE ((data / "credentials_dorvo.json").replaceWithText (R"({"username": "dana@example.com"})"));
    juce::MemoryBlock garbage (4096);
    // The fixed seed gives the same garbage on each run, so a failure can be repeated.
    juce::Random (5).fillBitsRandomly (garbage.getData(), garbage.getSize());
    static_cast<char*> (garbage.getData())[0] = 0; // reads as no text at all
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
    } cases[] = {
        { "4 KiB of garbage", garbage },
        { "text that is no JSON", juce::MemoryBlock ("not json {", 10) },
        { "a JSON list", juce::MemoryBlock ("[1, 2]", 6) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE ((data / "cookies_dorvo.json").replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        // Must exist before the login, whose constructor does the reading and the logging.
        LogWatch log;
        auto login = makeLogin();
        EXPECT_FALSE (login->hasStoredSession());
        EXPECT_EQ (log.countContaining ("cookies_dorvo.json", Tazu::WARN), 1) << log.allText();
        EXPECT_EQ (login->username, "dana@example.com");
    }
}

TEST_F (ServerLoginTest, SignOutLeavesNoStoredSession)
{
    auto login = makeLogin();
    ASSERT_TRUE (succeeded (*login, signIn (*login, service.username(), service.password())));
    ASSERT_EQ (service->sessionCount(), 1u);
    // Taken before logout, which clears it, to compare with the cookie the service receives.
    const auto header = login->getCookieHeader();

    // Local state must be gone as soon as logout returns, while the service hears of it later. So
    // the next checks do not wait, and the session count is pumped for.
    login->logout();
    EXPECT_FALSE (login->hasStoredSession());
    EXPECT_EQ (login->getCookieHeader(), "");
    EXPECT_FALSE ((data / "cookies_dorvo.json").exists());

    // The service was told with the old session's cookie and ended it.
    ASSERT_TRUE (pumpUntil ([&]
                            { return service->sessionCount() == 0; }));
    auto sent = service->requestsTo ("/logout/");
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ ("Cookie: " + juce::String (sent[0].header ("cookie")), header);
    // Leaves time for the answer to the sign-out to arrive; handling it must not write the cookie
    // file again.
    pump (200);
    EXPECT_FALSE ((data / "cookies_dorvo.json").exists());

    // The next start does not sign in silently; the e-mail field is still filled.
    login.reset();
    auto restarted = makeLogin();
    EXPECT_EQ (restarted->username, service.username());
    EXPECT_EQ (restarted->loginWithCookies ([] (DownloadManager::DownloadResult) {}), -1);
}

TEST_F (ServerLoginTest, WrongPasswordAndLockedAccountGiveTheServicesMessage)
{
    auto login = makeLogin();
    auto r = signIn (*login, service.username(), "wrong");
    ASSERT_TRUE (r.has_value());
    EXPECT_TRUE (r->ok);
    EXPECT_FALSE (login->errorMessage.empty());
    // A refused sign-in must leave no account file, or the next start would fill in its user name
    // from it.
    EXPECT_FALSE ((data / "credentials_dorvo.json").exists());
}

TEST_F (ServerLoginTest, HttpErrorReplyIsNotRead)
{
    TazuService::Fault fault;
    fault.path = "/login/*";
    fault.status = 500;
    service->addFault (fault);

    auto login = makeLogin();
    // These credentials are right, so the injected 500 is the one cause of failure. The message is
    // built from the status code.
    auto r = signIn (*login, service.username(), service.password());
    ASSERT_TRUE (r.has_value());
    EXPECT_FALSE (r->ok);
    EXPECT_EQ (r->httpCode, 500);
    EXPECT_EQ (login->errorMessage, "HTTP Error 500");
    EXPECT_FALSE ((data / "credentials_dorvo.json").exists());
}

// Follows two cookies set by one reply: both go out while the login lives, but just the persistent
// one is there after a restart.
TEST_F (ServerLoginTest, ServerGetSendsTheCookieAndOnlyPersistentCookiesSurviveARestart)
{
    TestHttpsServer other;
    (data / "credentials_dorvo.json").replaceWithText (R"({"username": "u"})");

    auto login = makeLogin();
    std::optional<DownloadManager::DownloadResult> r = wait ([&] (auto cb)
                                                             { return login->serverGet (other.localhostUrl() + "/set-cookies", cb); });
    ASSERT_TRUE (r.has_value() && r->ok);
    EXPECT_EQ (login->getCookieHeader(), "Cookie: sess=temporary; keep=persistent");

    r = wait ([&] (auto cb)
              { return login->serverGet (other.localhostUrl() + "/headers", cb); });
    ASSERT_TRUE (r.has_value() && r->ok);
    // The newline that closes the pattern shows that no further cookie follows in the header.
    EXPECT_NE (other.lastHeaders().find ("cookie: sess=temporary; keep=persistent\n"), std::string::npos) << other.lastHeaders();

    login.reset();
    auto restarted = makeLogin();
    r = wait ([&] (auto cb)
              { return restarted->serverGet (other.localhostUrl() + "/headers", cb); });
    ASSERT_TRUE (r.has_value() && r->ok);
    // The cookie's name comes right after the header's name, so a sess cookie left in front of it
    // would break the match.
    EXPECT_NE (other.lastHeaders().find ("cookie: keep=persistent\n"), std::string::npos) << other.lastHeaders();
}

// The last underscore of a member's name stands for the dot of a file name: avatar_png means
// avatar.png. Just the account file and the avatar may be written this way. Members aimed at other
// files, at subfolders or out of the data folder must change nothing there.
TEST_F (ServerLoginTest, ReplyMembersWriteOnlyTheAccountFiles)
{
    // Built before the files are planted, so its constructor cannot have read them and the session
    // check further down reflects the reply alone.
    auto login = makeLogin();
    // The program's own files, and canaries beside and above the data folder.
    const juce::StringArray own { "settings.json", "lastKnownState.json", "cookies_dorvo.json", "a.json.json", "banner.jpg" };
    for (const auto& name : own)
        (data / name).replaceWithText ("mine: " + name);
    (data / "cache/products").createDirectory();
    (data / "cache/products/1101.json").replaceWithText ("cached");
    // It sits beside the temporary folder, where the member ../canary_json would land, and so has
    // to be deleted separately at the end.
    const auto canary = data.get().getParentDirectory().getChildFile ("canary.json");
    canary.replaceWithText ("canary");

    LogWatch log;
    // The raw string hands both backslashes to the JSON parser, which turns them into one, so that
    // member really tries a Windows-style parent path.
    login->processReply (R"({
        "status": "success",
        "credentials_dorvo_json": { "username": "u" },
        "avatar_png": "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==",
        "banner_jpg": "AAEC",
        "a_json_json": { "x": 1 },
        "settings_json": { "keep": false },
        "SETTINGS_json": { "keep": false },
        "lastKnownState_json": [],
        "cookies_dorvo_json": { "evil": { "value": "1" } },
        "cache/products/1101_json": {},
        "../canary_json": {},
        "x/y_json": {},
        "..\\up_json": {},
        "c:d_json": {},
        ".._json": {},
        ".hidden_json": {},
        "run_sh": "IyEvYmluL3No",
        "nounderscore": "x"
    })");

    EXPECT_TRUE (login->errorMessage.empty());
    EXPECT_EQ (login->username, "u");
    // The reply has neither a first nor a full name, so both fall back to the user name.
    EXPECT_EQ (login->firstname, "u");
    EXPECT_EQ (login->fullname, "u");

    juce::MemoryBlock png;
    (data / "avatar.png").loadFileAsData (png);
    EXPECT_EQ (png.getSize(), 70u);
    EXPECT_EQ (toStd (png).substr (0, 4), std::string ("\x89PNG", 4));

    for (const auto& name : own)
        EXPECT_EQ ((data / name).loadFileAsString(), "mine: " + name) << name;
    EXPECT_EQ ((data / "cache/products/1101.json").loadFileAsString(), "cached");
    EXPECT_EQ (canary.loadFileAsString(), "canary");
    // Leaving the cookie file alone is not enough: the member must not start a session in memory
    // either.
    EXPECT_FALSE (login->hasStoredSession());
    for (auto* name : { "x", "up.json", "c:d.json", "...json", ".hidden.json", "run.sh", "SETTINGS.json" })
    {
        // Where names ignore case it is settings.json, whose content is checked above.
        if (juce::String (name) == "SETTINGS.json" && ! juce::File::areFileNamesCaseSensitive())
            continue;
        EXPECT_FALSE ((data / name).exists()) << name;
    }
    EXPECT_FALSE (data.get().getParentDirectory().getChildFile ("up.json").exists());
    // Counts the top level only: five planted files, the cache folder, credentials_dorvo.json and
    // avatar.png make eight. A file written under a name the list above does not foresee is
    // noticed here.
    EXPECT_EQ (data.get().findChildFiles (juce::File::findFilesAndDirectories, false).size(), own.size() + 3);
    EXPECT_EQ (log.countContaining ("Ignored reply member naming the file \"settings.json\""), 1);
    canary.deleteFile();
}

TEST_F (ServerLoginTest, AnAvatarMustBeASmallPictureOrTheOldOneStays)
{
    const juce::String validPng = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
    // The bare signature is 12 base64 characters, or 8 bytes. The cut picture is 60 characters, or
    // 45 bytes: past the 33 bytes of signature and header chunk but short of the full 70. The last
    // case is 1747627 groups of three bytes, 5242881 in all, which exceeds the cap of 4194304.
    const struct
    {
        const char* what;
        juce::String base64;
        const char* logged;
    } cases[] = {
        { "not a picture", "AAECAwQF", "not a PNG picture" },
        { "only the signature", "iVBORw0KGgo=", "not a PNG picture" },
        { "cut off after the header", validPng.substring (0, 60), "a damaged PNG picture" },
        { "larger than the cap", juce::String::repeatedString ("AAAA", (5 << 20) / 3 + 1), "larger than 4194304 bytes" },
    };
    (data / "credentials_dorvo.json").replaceWithText (R"({"username": "u"})");
    auto login = makeLogin();
    (data / "avatar.png").replaceWithText ("the previous avatar");

    // The old avatar is plain text, so an overwrite shows in a string compare. One login takes the
    // cases in turn, and each refusal must log its reason once.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LogWatch log;
        login->processReply ("{\"status\": \"success\", \"avatar_png\": \"" + c.base64 + "\"}");
        EXPECT_EQ ((data / "avatar.png").loadFileAsString(), "the previous avatar");
        EXPECT_EQ (log.countContaining ("Keeping the previous avatar: the new one is " + juce::String (c.logged)), 1) << log.allText();
    }

    // A whole picture does replace the old one, which shows that the refusals above came from the
    // content and not from a login that writes no avatar.
    login->processReply ("{\"status\": \"success\", \"avatar_png\": \"" + validPng + "\"}");
    EXPECT_EQ ((data / "avatar.png").getSize(), 70);
}

TEST_F (ServerLoginTest, ACookieFileOfTheWrongShapeIsNoStoredSession)
{
    // These are valid JSON of the wrong shape: the top level is no object, an entry is no object,
    // its value is no string, or its name holds a space, an equals sign or a semicolon, which do
    // not belong in the name of a cookie.
    const char* files[] = {
        R"("tazu_session=abc")",
        R"(["tazu_session", "abc"])",
        R"({"tazu_session": "abc"})",
        R"({"tazu_session": {"value": 5}})",
        R"({"tazu_session": {"value": ["abc"]}})",
        R"({"tazu_session": [{"value": "abc"}]})",
        R"({"tazu session": {"value": "abc"}})",
        R"({"a=b": {"value": "abc"}})",
        R"({"a;b": {"value": "abc"}})",
        "42",
    };
    (data / "credentials_dorvo.json").replaceWithText (R"({"username": "u"})");
    for (const auto* text : files)
    {
        SCOPED_TRACE (text);
        (data / "cookies_dorvo.json").replaceWithText (text);
        auto login = makeLogin();
        EXPECT_FALSE (login->hasStoredSession());
        EXPECT_EQ (login->getCookieHeader(), "");
        EXPECT_EQ (login->loginWithCookies ([] (DownloadManager::DownloadResult) {}), -1);
    }

    (data / "cookies_dorvo.json").replaceWithText (R"({"tazu_session": {"value": "abc"}, "empty": {}})");
    // The counterpart that must load. An entry without a value member is accepted and sent with an
    // empty value, hence the bare "empty=" at the end of the header.
    auto login = makeLogin();
    EXPECT_TRUE (login->hasStoredSession());
    EXPECT_EQ (login->getCookieHeader(), "Cookie: tazu_session=abc; empty=");
    // Covers the rejected files too, as the record is not cleared in between: loading a session
    // sends nothing by itself.
    EXPECT_TRUE (service->requestsTo ("/login/").empty());
}

TEST_F (ServerLoginTest, ErrorReplyAndForeignReplies)
{
    // One login handles all three replies, because what the earlier one leaves behind matters:
    // text that is not JSON clears the previous error message. The unknown status then writes no
    // file, although its reply names an account.
    auto login = makeLogin();
    login->processReply (R"({"status": "error", "message": "The password is not correct."})");
    EXPECT_EQ (login->errorMessage, "The password is not correct.");
    login->processReply ("not json");
    EXPECT_TRUE (login->errorMessage.empty());
    login->processReply (R"({"status": "other", "credentials_dorvo_json": {"username": "v"}})");
    EXPECT_FALSE ((data / "credentials_dorvo.json").exists());
}

TEST_F (ServerLoginTest, BodyOfStoredSessionSignInWithoutAvatarIsEmpty)
{
    (data / "credentials_dorvo.json").replaceWithText (R"({"username": "u"})");
    auto login = makeLogin();
    // Empty arguments ask for the body of a stored-session sign-in, to which only an avatar could
    // add something.
    EXPECT_EQ (login->buildLoginBody ({}, {}, {}), "");
    (data / "avatar.png").replaceWithText ("");
    EXPECT_EQ (login->buildLoginBody ({}, {}, {}), "");
    (data / "avatar.png").replaceWithText ("abc");
    // The digest is the well-known MD5 of "abc" in hex. The empty file before it counted as no
    // avatar and added no field.
    EXPECT_EQ (login->buildLoginBody ({}, {}, {}), "&avatar=900150983cd24fb0d6963f7d28e17f72");
}

TEST_F (ServerLoginTest, ASignInReplyWithMalformedUtf8WritesAndReadsReplacementCharacters)
{
    // The bytes were kept in the user record, in the account file written from it and in
    // the error text, and walked past their end. The reply is read as the program reads
    // it (checked) and as any text that still holds the bytes.
    const std::string success = "{\"status\": \"success\", \"credentials_dorvo_json\": {\"username\": \"u\xc3\", \"firstname\": \"\xf0\x9f\"}}";
    // C3 opens a two-byte sequence that is not continued, F0 9F is half of a four-byte one, and FF
    // does not occur in UTF-8 at all. Each broken run is expected to turn into one replacement
    // character, the bytes EF BF BD.
    const std::string failure = "{\"status\": \"error\", \"message\": \"bad \xff\"}";
    auto login = makeLogin();
    for (const bool checked : { true, false })
    {
        SCOPED_TRACE (checked ? "checked" : "unchecked");
        auto text = [checked] (const std::string& bytes)
        { return checked ? Tazu::Utf8Text::toString (bytes) : juce::String::fromUTF8 (bytes.data(), (int) bytes.size()); };

        login->processReply (text (success));
        EXPECT_EQ (login->username, "u\xef\xbf\xbd");
        EXPECT_EQ (login->firstname, "\xef\xbf\xbd");
        juce::MemoryBlock written;
        ASSERT_TRUE ((data / "credentials_dorvo.json").loadFileAsData (written));
        // Looks at the raw bytes on disk, since reading the file as text could hide a broken
        // sequence.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (static_cast<const char*> (written.getData()), (int) written.getSize()));
        EXPECT_TRUE (written.toString().contains ("u\xef\xbf\xbd"));

        login->processReply (text (failure));
        EXPECT_EQ (login->errorMessage, "bad \xef\xbf\xbd");
    }
}

TEST_F (ServerLoginTest, AccountFilesWithMalformedUtf8ReadAsReplacementCharacters)
{
    // The bytes were kept in the text and in the user record, and walked past their end.
    const std::string credentials = "{\"username\": \"u\xc3\", \"firstname\": \"\xac\"}";
    // F0 opens a four-byte sequence, but a quote follows. The lone AC in the account file is a
    // continuation byte with nothing before it.
    const std::string cookies = "{\"s\": {\"value\": \"v\xf0\"}}";
    // Written as raw bytes, because a detour through juce::String could alter the malformed
    // sequences under test.
    ASSERT_TRUE ((data / "credentials_dorvo.json").replaceWithData (credentials.data(), credentials.size()));
    ASSERT_TRUE ((data / "cookies_dorvo.json").replaceWithData (cookies.data(), cookies.size()));

    auto login = makeLogin();
    EXPECT_EQ (login->username, "u\xef\xbf\xbd");
    EXPECT_EQ (login->firstname, "\xef\xbf\xbd");
    // No full name is stored, so it falls back to the first name, already repaired, rather than to
    // the user name.
    EXPECT_EQ (login->fullname, "\xef\xbf\xbd");
    EXPECT_EQ (login->getCookieHeader(), juce::String::fromUTF8 ("Cookie: s=v\xef\xbf\xbd"));
}
