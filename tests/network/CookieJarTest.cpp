/*
 * Follows Set-Cookie text through ServerLogin into the three places where it shows: the jar in
 * memory, the Cookie header and the cookie file. Each test has its own folder, and the credentials
 * file has to be there before the login object is made, because a login without a user record does
 * not save its jar. Reading back is tested by making a second login over the same folder.
 */
#include "NetworkTestSupport.h"

#include <CookieJar.h>
#include <JsonText.h>
#include <ServerLogin.h>

#include <gtest/gtest.h>

using namespace TazuTest;

namespace
{
juce::String compact (const juce::var& v) { return Tazu::toJsonText (v, true); }
} // namespace

TEST (CookieJar, SetCookieValuesRebuildTheJarHeaderAndFile)
{
    struct Case
    {
        const char* setCookie;
        const char* jar; // the jar afterwards, compact JSON
        const char* header; // the Cookie header afterwards
        const char* file; // the cookie file afterwards, compact JSON
    };
    // A comma separates cookies only where a new one begins: in the second row the comma after
    // "Wed" stays in the date and the one before "b=2" splits. Only cookies with a lower-case
    // "expires" reach the file, so the third row, with "Expires", leaves it empty. The value
    // "deleted" removes a cookie, even one set earlier in the same text, while an empty value is
    // kept.
    const Case cases[] = {
        { "a=1; Path=/; HttpOnly", R"({"a":{"value":"1"}})", "Cookie: a=1", "{}" },
        { "a=1; expires=Wed, 21 Oct 2037 07:28:00 GMT; Path=/,b=2", R"({"a":{"value":"1"},"b":{"value":"2"}})", "Cookie: a=1; b=2", R"({"a":{"value":"1"}})" },
        { "a=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT; Path=/,b=2", R"({"a":{"value":"1"},"b":{"value":"2"}})", "Cookie: a=1; b=2", "{}" },
        { "a=deleted", "{}", "", "{}" },
        { "a=x=y", R"({"a":{"value":"x=y"}})", "Cookie: a=x=y", "{}" },
        { "a=1, b=2;expires=never", R"({"a":{"value":"1"},"b":{"value":"2"}})", "Cookie: a=1; b=2", R"({"b":{"value":"2"}})" },
        { "a=1;expires=x,   ", R"({"a":{"value":"1"}})", "Cookie: a=1", R"({"a":{"value":"1"}})" },
        { "x/y~z=1; expires=d", R"({"x/y~z":{"value":"1"}})", "Cookie: x/y~z=1", R"({"x/y~z":{"value":"1"}})" },
        { "a=1, a=deleted, b=", R"({"b":{"value":""}})", "Cookie: b=", "{}" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.setCookie);
        TempFolder folder;
        (folder / "credentials_dorvo.json").replaceWithText (R"({"username": "u"})");
        Tazu::ServerLogin login (folder.get(), "dorvo", "https://localhost:1");
        ASSERT_EQ (login.username, "u");

        login.updateCookies (c.setCookie);
        // Parsing and printing both sides again removes differences in spacing, but the order of
        // the cookies still counts.
        EXPECT_EQ (compact (login.getCookies()), compact (juce::JSON::parse (c.jar)));
        EXPECT_EQ (login.getCookieHeader(), c.header);

        auto file = folder / "cookies_dorvo.json";
        // The file is written even when no cookie qualifies; it then holds an empty object.
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_EQ (compact (juce::JSON::parse (file.loadFileAsString())), compact (juce::JSON::parse (c.file)));

        if (hasPosixModes())
        {
            EXPECT_EQ (posixModeOf (file), 0600u);
        }
    }
    if (! hasPosixModes())
        GTEST_SKIP() << "the jar was checked, its mode not: " << withoutPosixModes;
}

TEST (CookieJar, AJarOfDeletedCookiesIsStillAStoredSession)
{
    TempFolder folder;
    (folder / "credentials_dorvo.json").replaceWithText (R"({"username": "u"})");
    Tazu::ServerLogin login (folder.get(), "dorvo", "https://localhost:1");
    EXPECT_FALSE (login.hasStoredSession());
    login.updateCookies ("a=deleted; expires=Thu, 01 Jan 1970 00:00:00 GMT");
    // The file now exists with an empty object in it, and that alone counts as a session. The
    // header stays empty, without a bare "Cookie: ".
    EXPECT_TRUE (login.hasStoredSession());
    EXPECT_EQ (login.getCookieHeader(), "");
    EXPECT_GT (login.loginWithCookies ({}), 0);
    login.cancelAllRequests();
}

TEST (CookieJar, TheLastValueEndingInACommaKeepsIt)
{
    // The blank after a separating comma is dropped, but a comma at the very end separates nothing
    // and stays in the last part, blanks included.
    const auto parts = Tazu::CookieJar::splitSetCookie ("a=1; expires=Wed, 21 Oct 2037, b=2,  ");
    ASSERT_EQ (parts.size(), 2);
    EXPECT_EQ (parts[0], "a=1; expires=Wed, 21 Oct 2037");
    EXPECT_EQ (parts[1], "b=2,  ");
}

TEST (CookieJar, EmptyValueLeavesJarAndFileAlone)
{
    TempFolder folder;
    (folder / "credentials_dorvo.json").replaceWithText (R"({"username": "u"})");
    (folder / "cookies_dorvo.json").replaceWithText (R"({"s": {"value": "1"}} // kept)");
    Tazu::ServerLogin login (folder.get(), "dorvo", "https://localhost:1");
    EXPECT_EQ (login.getCookieHeader(), "Cookie: s=1");

    login.updateCookies ("");
    EXPECT_EQ (login.getCookieHeader(), "Cookie: s=1");
    // Saving would write the file anew from the jar, which knows nothing of the trailing marker,
    // so its presence shows that no save took place.
    EXPECT_TRUE ((folder / "cookies_dorvo.json").loadFileAsString().contains ("// kept"));
}

TEST (CookieJar, WithoutUserRecordTheJarIsNotSaved)
{
    TempFolder folder;
    Tazu::ServerLogin login (folder.get(), "dorvo", "https://localhost:1");
    EXPECT_FALSE (login.hasStoredSession());
    // The cookie carries "expires" and would be saved if there were a user record; here it lives
    // in memory only.
    login.updateCookies ("a=1; expires=x");
    EXPECT_EQ (login.getCookieHeader(), "Cookie: a=1");
    EXPECT_FALSE ((folder / "cookies_dorvo.json").exists());
}

TEST (CookieJar, WhatTheJarSavesTheNextStartReadsBack)
{
    // "a b" was saved after sign-in, and the whole file refused as a stored session later.
    for (const auto* setCookie : { "a b=1; expires=x, c=2; expires=y", "c=2; expires=y, tab\there=3; expires=z", "c=2; expires=y, \xc3\xa9t\xc3\xa9=4; expires=z" })
    {
        SCOPED_TRACE (setCookie);
        TempFolder folder;
        (folder / "credentials_dorvo.json").replaceWithText (R"({"username": "u"})");
        juce::String header;
        {
            LogWatch log;
            Tazu::ServerLogin login (folder.get(), "dorvo", "https://localhost:1");
            login.updateCookies (setCookie);
            header = login.getCookieHeader();
            // In the first case "a b" comes before "c", so this start shows that a name with a
            // space is not taken into the jar.
            EXPECT_TRUE (header.startsWith ("Cookie: c=2"));
            EXPECT_TRUE (Tazu::CookieJar::isJarShape (login.getCookies()));
        }

        // A fresh watch, so that only messages from reading the file back are looked at.
        LogWatch log;
        Tazu::ServerLogin again (folder.get(), "dorvo", "https://localhost:1");
        EXPECT_FALSE (log.contains ("Ignoring the stored session", Tazu::WARN));
        EXPECT_EQ (again.getCookieHeader(), header);
    }
}

TEST (CookieJar, MalformedSetCookieBytesAreReadWithinTheValue)
{
    // Found by the account fuzz target: fromUTF8 kept the bytes and indexing the text read
    // past its end. The one "cookie" has no cookie name, so nothing is kept.
    const std::string setCookie ("\n\xff\x03\n}\xff}\xff}\xff\xff", 11);
    TempFolder folder;
    Tazu::ServerLogin login (folder.get(), "dorvo", "https://localhost:1");
    login.updateCookies (setCookie);
    // The jar must be an empty object, not a void value, even when nothing could be read.
    ASSERT_NE (login.getCookies().getDynamicObject(), nullptr);
    EXPECT_TRUE (login.getCookies().getDynamicObject()->getProperties().isEmpty());
    EXPECT_EQ (login.getCookieHeader(), "");

    // Bytes that are not valid UTF-8 become U+FFFD. The two bytes e2 82 begin a three-byte
    // character that never ends, and together they give one replacement, not two.
    login.updateCookies ("s\xff=v\xe2\x82; expires=x, t=1");
    EXPECT_EQ (login.getCookieHeader(), juce::String::fromUTF8 ("Cookie: s\xef\xbf\xbd=v\xef\xbf\xbd; t=1"));
}
