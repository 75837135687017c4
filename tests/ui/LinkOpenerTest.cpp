/*
 * Covers the rule for which URLs may be opened and the way an accepted one is handed to the
 * desktop. The first test calls isOpenableUrl alone. The second goes through openUrl with a
 * recording launcher in place of the real one, so no browser starts.
 */
#include "LinkOpener.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

using namespace Tazu::LinkOpener;

TEST (LinkOpener, AcceptsOnlyHttpAndHttpsWithAHost)
{
    struct Case
    {
        const char* url;
        bool openable;
    };
    const std::vector<Case> cases {
        { "https://www.example.com/help?x=1#top", true },
        { "http://example.com", true },
        { "HTTPS://Example.com/", true },
        { "https://127.0.0.1:48443/manual/3", true },
        { "https://[::1]:8080/x", true },
        { "https://", false },
        { "https:///path", false },
        { "https://:443/", false },
        { "file:///etc/passwd", false },
        { "C:\\Users\\someone\\log.txt", false },
        { "javascript:alert(1)", false },
        { "ftp://example.com", false },
        { "https://exa mple.com", false },
        { "https://example.com/a b", false },
        { "https://example.com/\n--help", false },
        { "https://example.com;rm -rf ~", false },
        { "https://example.com:80x/", false },
        { "-https://example.com", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isOpenableUrl (c.url), c.openable) << c.url;
}

TEST (LinkOpener, StartsTheDesktopsOpenerWithAnArgumentVector)
{
    const bool windows = (juce::SystemStats::getOperatingSystemType() & juce::SystemStats::Windows) != 0;
    const juce::String opener = windows ? "open" : "xdg-open";
    std::vector<juce::StringArray> calls;
    // The launcher holds a reference to the local calls vector, so it has to be reset before this
    // test returns.
    setLauncher ([&calls] (const juce::StringArray& args)
                 {
                     calls.push_back (args);
                     return true; });

    EXPECT_TRUE (openUrl ("https://example.com/a?b=$(reboot)&c=`x`"));
    EXPECT_FALSE (openUrl ("file:///tmp/x"));
    setLauncher ({});

    // Two URLs were passed but one call arrived: the file URL was turned down before the launcher
    // was reached.
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0], (juce::StringArray { opener, "https://example.com/a?b=$(reboot)&c=`x`" }))
        << "the URL is one argument, never shell text";
}
