// Set-cookie values far beyond what a service sends, read in time linear in their size.
// This executable runs under a short ctest time-out: work that grows with the square of
// the value (minutes at these sizes) fails as a time-out.

#include "NetworkTestSupport.h"

#include <CookieJar.h>
#include <JsonText.h>
#include <ServerLogin.h>

#include <gtest/gtest.h>

using namespace TazuTest;

TEST (CookieScale, LargeSetCookieValuesAreReadInOnePass)
{
    const std::string longValue (300 * 1024, 'v');

    // One reply with 1,000 set-cookie headers, joined by commas as curl hands them over.
    std::string thousand;
    for (int i = 0; i < 1000; ++i)
        thousand += (i > 0 ? ", " : "") + ("c" + std::to_string (i)) + "=" + std::string (80, 'x')
                    + "; expires=Wed, 21 Oct 2037 07:28:00 GMT; Path=/";

    const struct
    {
        const char* what;
        std::string setCookie;
        int cookies;
    } cases[] = {
        { "a 300 KiB value", "big=" + longValue + "; expires=Wed, 21 Oct 2037 07:28:00 GMT", 1 },
        { "1,000 headers", thousand, 1000 },
        { "300 KiB of attributes", "a=1" + std::string (300 * 1024, ';') + "expires=x", 1 },
        { "300 KiB of commas", "a=1; expires=x" + std::string (300 * 1024, ','), 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder folder;
        (folder / "credentials_dorvo.json").replaceWithText (R"({"username": "u"})");
        {
            Tazu::ServerLogin login (folder.get(), "dorvo", "https://localhost:1");
            login.updateCookies (c.setCookie);
            ASSERT_NE (login.getCookies().getDynamicObject(), nullptr);
            EXPECT_EQ (login.getCookies().getDynamicObject()->getProperties().size(), c.cookies);
        }
        // Every cookie carried "expires": all of them come back at the next start.
        Tazu::ServerLogin again (folder.get(), "dorvo", "https://localhost:1");
        ASSERT_NE (again.getCookies().getDynamicObject(), nullptr);
        EXPECT_EQ (again.getCookies().getDynamicObject()->getProperties().size(), c.cookies);
    }

    TempFolder folder;
    Tazu::ServerLogin login (folder.get(), "dorvo", "https://localhost:1");
    login.updateCookies ("big=" + longValue);
    EXPECT_EQ (login.getCookieHeader(), juce::String ("Cookie: big=") + longValue.c_str());
}
